#!/usr/bin/env python3
"""Checks the translator's layering: every folder includes only itself and the folders below it, and no file
includes itself again through others. Prints each offence; exits 1 when there is one.

Usage: tools/check_layers.py [SOURCE_DIR]
"""
import os
import re
import sys

# Lowest first.
LAYERS = ["platform", "core", "fonts", "page", "printer", "dvi", "driver"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def project_files(top):
    for layer in LAYERS:
        folder = os.path.join(top, layer)
        for name in sorted(os.listdir(folder)):
            if name.endswith((".h", ".cpp")):
                yield f"{layer}/{name}"


def includes_of(top, path):
    with open(os.path.join(top, path), encoding="utf-8") as f:
        return INCLUDE.findall(f.read())


def upward_includes(top, graph):
    offences = []
    for path, included in graph.items():
        own = LAYERS.index(path.split("/")[0])
        for target in included:
            layer = target.split("/")[0]
            if layer not in LAYERS:
                offences.append(f"{path}: includes {target}, which is in no layer of the translator")
            elif LAYERS.index(layer) > own:
                offences.append(f"{path}: includes {target} from the higher layer {layer}/")
    return offences


def include_cycles(graph):
    offences, state = [], {}

    def visit(path, trail):
        state[path] = "open"
        for target in graph.get(path, []):
            if state.get(target) == "open":
                cycle = trail[trail.index(target):] + [target]
                offences.append("include cycle: " + " -> ".join(cycle))
            elif target not in state:
                visit(target, trail + [target])
        state[path] = "done"

    for path in graph:
        if path not in state:
            visit(path, [path])
    return offences


def main():
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    graph = {path: includes_of(top, path) for path in project_files(top)}
    offences = upward_includes(top, graph) + include_cycles(graph)
    for offence in offences:
        print(offence)
    print(f"{len(graph)} files in {len(LAYERS)} layers: {len(offences)} offences")
    return 1 if offences else 0


if __name__ == "__main__":
    sys.exit(main())
