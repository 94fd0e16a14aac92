#!/usr/bin/env python3
"""A second reader of 24-pin printouts, written apart from ninepin-view, to hold its count against.

    escp24_dots.py NINEPIN NINEPIN_VIEW DVI_FILE TEXFONTS DENSITY

Prints DVI_FILE with ``ninepin -q -gDENSITY`` in a temporary folder, reads the printout's dots here (the
commands a 24-pin printout uses: ESC ( C, ESC U, ESC 3, ESC J, ESC +, ESC $, ESC *, ESC 2, CR, LF, FF),
and compares each page's number of dots and their bounding box with what ``ninepin-view --info`` says of
the same file. Exit status 0 when they agree.
"""

import os
import re
import subprocess
import sys
import tempfile

UNITS = 360  # paper and head places in 360ths of an inch
PIN_PITCH = 2  # a 24-pin head's pins are 1/180 inch apart
DENSITIES = {39: 180, 40: 360}


def pages_of(stream):
    """Each page's dots, as a set of (x, y) in 360ths of an inch from the top left corner."""
    pages, dots = [], set()
    x = y = 0
    spacing = UNITS // 6
    at = 0
    while at < len(stream):
        byte = stream[at]
        at += 1
        if byte == 0x0D:
            x = 0
        elif byte == 0x0A:
            x, y = 0, y + spacing
        elif byte == 0x0C:
            pages.append(dots)
            dots, x, y = set(), 0, 0
        elif byte == 0x1B:
            code = chr(stream[at])
            at += 1
            if code == "(":
                length = stream[at + 1] | stream[at + 2] << 8
                at += 3 + length
            elif code in "U3+":
                value = stream[at]
                at += 1
                if code == "3":
                    spacing = 2 * value
                elif code == "+":
                    spacing = value
            elif code == "J":
                y += 2 * stream[at]
                at += 1
            elif code == "2":
                spacing = UNITS // 6
            elif code == "$":
                x = (stream[at] | stream[at + 1] << 8) * (UNITS // 60)
                at += 2
            elif code == "*":
                step = UNITS // DENSITIES[stream[at]]
                columns = stream[at + 1] | stream[at + 2] << 8
                at += 3
                for column in range(columns):
                    pins = int.from_bytes(stream[at : at + 3], "big")
                    at += 3
                    for pin in range(24):
                        if pins & (1 << (23 - pin)):
                            dots.add((x, y + PIN_PITCH * pin))
                    x += step
            else:
                raise ValueError("ESC %r at byte %d: not a command of a 24-pin printout" % (code, at - 2))
        else:
            raise ValueError("byte 0x%02X at %d: not a command of a 24-pin printout" % (byte, at - 1))
    if dots:
        pages.append(dots)
    return pages


def summary(dots, across, down):
    """The count and the bounding box in dots of the density, as ninepin-view --info gives them: a pin's
    dot reaches down to the next pin's row, so at 360 down it covers two rows."""
    columns = [x * across // UNITS for x, _ in dots]
    tops = [y * down // UNITS for _, y in dots]
    bottoms = [(y + PIN_PITCH) * down // UNITS - 1 for _, y in dots]
    return len(dots), (min(columns), max(columns)), (min(tops), max(bottoms))


def viewer_summaries(viewer, printout):
    info = subprocess.run([viewer, "--info", printout], check=True, capture_output=True, text=True).stdout
    found = re.findall(r"ink: (\d+) dots\n\s+bounding box: columns (\d+)\.\.(\d+), rows (\d+)\.\.(\d+)", info)
    return [(int(n), (int(a), int(b)), (int(c), int(d))) for n, a, b, c, d in found]


def main():
    ninepin, viewer, dvi, texfonts, density = sys.argv[1:]
    across, down = map(int, density.split("x"))
    with tempfile.TemporaryDirectory() as work:
        name = os.path.splitext(os.path.basename(dvi))[0]
        with open(dvi, "rb") as source, open(os.path.join(work, name + ".dvi"), "wb") as copy:
            copy.write(source.read())
        subprocess.run([ninepin, "-q", "-g" + density, "-eTEXFONTS=" + texfonts, name], cwd=work, check=True)
        printout = os.path.join(work, name + ".e72")
        with open(printout, "rb") as printed:
            ours = [summary(page, across, down) for page in pages_of(printed.read())]
        theirs = viewer_summaries(viewer, printout)
    for number, (mine, viewed) in enumerate(zip(ours, theirs), 1):
        print("page %d: %d dots, columns %d..%d, rows %d..%d here; ninepin-view %d, %d..%d, %d..%d"
              % (number, mine[0], *mine[1], *mine[2], viewed[0], *viewed[1], *viewed[2]))
    if not ours or ours != theirs:
        sys.exit("the printout's dots read here differ from ninepin-view's")


if __name__ == "__main__":
    main()
