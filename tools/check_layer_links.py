#!/usr/bin/env python3
"""Checks the translator's layering where the linker sees it: every symbol a layer's library uses from the
project is defined in that layer or in one it builds on (layers.txt), so that no layer calls up or sideways,
even through a declaration written out by hand. Prints each offence; exits 1 when there is one.

Usage: tools/check_layer_links.py LAYER=ARCHIVE...
"""
import subprocess
import sys

from check_layers import below


def symbols(archive, *options):
    done = subprocess.run(["nm", "-g", "--no-sort", *options, archive], capture_output=True, text=True,
                          check=True)
    found = set()
    for line in done.stdout.splitlines():
        parts = line.split()
        if len(parts) >= 2 and not line.endswith(":"):
            found.add(parts[-1])
    return found


def main(pairs):
    archives = dict(pair.split("=", 1) for pair in pairs)
    defined = {layer: symbols(path, "--defined-only") for layer, path in archives.items()}
    offences = []
    for layer, path in archives.items():
        reachable = set().union(*(defined[lower] for lower in below(layer) if lower in defined))
        for symbol in sorted(symbols(path, "--undefined-only")):
            if symbol in reachable:
                continue
            owners = sorted(other for other, names in defined.items() if symbol in names)
            if owners:
                offences.append(f"{layer}/ uses {symbol}, defined in {', '.join(o + '/' for o in owners)}")
    for offence in offences:
        print(offence)
    print(f"{len(archives)} layer libraries: {len(offences)} offences")
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
