#!/usr/bin/env python3
"""Tests of gf2pxl.py.  Run: python3 -m unittest discover -s tools/gf2pxl

The PXL files are read back here with a reader of the test's own (not the one
in gf2pxl.py) and compared with two things gf2pxl did not make: the character
images that gftype -i printed for the same GF files (tests/fixtures/oracle/
gftype/), and GF files built byte by byte below whose PXL words were worked
out by hand.
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
FIXTURES = os.path.join(REPO, "tests", "fixtures")
sys.path.insert(0, HERE)

import gf2pxl  # noqa: E402


def words(data, first, count):
    return list(struct.unpack(">%dI" % count, data[first * 4:(first + count) * 4]))


def read_pxl(data):
    """PXL file -> (trailer tuple, {code: (wp, hp, xoff, yoff, address, tfm, rows)})."""
    assert len(data) % 4 == 0
    n = len(data) // 4
    checksum, mag, design, directory, last = words(data, n - 5, 5)
    first = words(data, 0, 1)[0]
    chars = {}
    for code in range(128):
        wp, hp, xoff, yoff, address, tfm = struct.unpack(
            ">HHhhII", data[(directory + 4 * code) * 4:(directory + 4 * code + 4) * 4])
        per_row = (wp + 31) // 32
        rows = [words(data, address + r * per_row, per_row) for r in range(hp)]
        chars[code] = (wp, hp, xoff, yoff, address, tfm, rows)
    return (first, checksum, mag, design, directory, last), chars


def black_of(wp, xoff, yoff, rows):
    """Black pixels of a PXL raster in METAFONT coordinates (m right, n up)."""
    out = set()
    for r, row in enumerate(rows):
        for c in range(wp):
            if row[c // 32] >> (31 - c % 32) & 1:
                out.add((c - xoff, yoff - r))
    return out


def padding_is_white(wp, rows):
    spare = len(rows[0]) * 32 - wp if rows else 0
    return all(row[-1] & ((1 << spare) - 1) == 0 for row in rows)


def parse_gftype(text):
    """gftype -i output -> ({code: black pixels}, {code: width}, postamble facts)."""
    images, widths, facts = {}, {}, {}
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        m = re.match(r"\d+: beginning of char (\d+)", lines[i])
        if m:
            code = int(m.group(1))
            top = re.match(r"\.<--This pixel's lower left corner is at \((-?\d+),(-?\d+)\)",
                           lines[i + 1])
            assert top, lines[i + 1]
            x0, y1 = int(top.group(1)), int(top.group(2))
            i += 2
            pixels = set()
            row = 0
            while not lines[i].startswith(".<--This pixel's upper left corner"):
                for col, ch in enumerate(lines[i]):
                    if ch == "*":
                        pixels.add((x0 + col, y1 - 1 - row))
                row += 1
                i += 1
            bottom = re.search(r"\((-?\d+),(-?\d+)\)", lines[i])
            assert int(bottom.group(2)) == y1 - row, "row count of char %d" % code
            images[code] = pixels
        m = re.match(r"Character (\d+): dx \d+ \(\d+\), width (\d+) ", lines[i])
        if m:
            widths[int(m.group(1))] = int(m.group(2))
        for key, pat in (("design", r"design size = (\d+)"), ("checksum", r"check sum = (-?\d+)"),
                         ("hppp", r"hppp = (\d+)")):
            m = re.match(pat, lines[i])
            if m:
                facts[key] = int(m.group(1))
        i += 1
    return images, widths, facts


def image_faults():
    """{(oracle file, code)} whose gftype -i image its own -m listing contradicts."""
    out = set()
    with open(os.path.join(FIXTURES, "oracle", "gftype", "image-faults.txt")) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, code = line.split()[:2]
                out.add((name, int(code)))
    return out


class RealFontsAgainstGftype(unittest.TestCase):
    """PXL made from mf's GF files must hold exactly the pixels gftype shows
    (except where image-faults.txt records that gftype's image is wrong)."""

    CASES = [  # gftype oracle, GF file, magnification word wanted
        ("121-cmr10.txt", "121/cmr10.gf", 603),
        ("121-cmex10.txt", "121/cmex10.gf", 603),
        ("145-cmr10.txt", "145/cmr10.gf", 723),
    ]

    def test_every_character(self):
        faults = image_faults()
        for oracle, gf_name, mag in self.CASES:
            with self.subTest(font=gf_name):
                with open(os.path.join(FIXTURES, "oracle", "gftype", oracle)) as f:
                    images, widths, facts = parse_gftype(f.read())
                self.assertEqual(len(images), 128)
                with open(os.path.join(FIXTURES, "fonts", gf_name), "rb") as f:
                    pxl = gf2pxl.gf_to_pxl(gf2pxl.read_gf(f.read()))
                trailer, chars = read_pxl(pxl)
                # gftype prints the checksum as a signed number.
                self.assertEqual(trailer, (1001, facts["checksum"] & 0xFFFFFFFF, mag, facts["design"],
                                           trailer[4], 1001))
                for code in range(128):
                    wp, hp, xoff, yoff, address, tfm, rows = chars[code]
                    self.assertEqual(tfm, widths[code], "TFM width of %d" % code)
                    self.assertTrue(padding_is_white(wp, rows), "padding of %d" % code)
                    if (oracle, code) not in faults:
                        self.assertEqual(black_of(wp, xoff, yoff, rows), images[code],
                                         "pixels of %d" % code)
                    self.assertLess(address + hp * ((wp + 31) // 32), trailer[4] + 1)

    def test_committed_pxl_files_are_current(self):
        # A PXL fixture left behind by an older converter or font would make
        # the translator's tests compare against the wrong rasters.
        for mag in ("603", "723", "1250"):
            folder = os.path.join(FIXTURES, "fonts", mag)
            for name in sorted(os.listdir(folder)):
                with self.subTest(pxl=mag + "/" + name):
                    res = str((int(mag) + 2) // 5)
                    gf = os.path.join(FIXTURES, "fonts", res, name[:-4] + ".gf")
                    with open(gf, "rb") as f:
                        fresh = gf2pxl.gf_to_pxl(gf2pxl.read_gf(f.read()))
                    with open(os.path.join(folder, name), "rb") as f:
                        self.assertEqual(f.read(), fresh)


def gf_file(chars, hppp=109365, checksum=0x12345678, design=10 << 20, specials=b""):
    """Build a GF file.  chars: list of (code, w, dm, body bytes from boc to eoc)."""
    out = bytearray([247, 131, 4]) + b"test"
    locs = []
    for code, w, dm, body in chars:
        out += specials
        locs.append((code, w, dm, len(out)))
        out += body
    post = len(out)
    out += bytes([248]) + struct.pack(">iIIIIiiii", -1, design, checksum, hppp, hppp,
                                      -5, 50, -5, 20)
    for code, w, dm, p in locs:
        out += bytes([246, code, dm]) + struct.pack(">Ii", w, p)
    out += bytes([249]) + struct.pack(">I", post) + bytes([131]) + bytes([223] * 4)
    return bytes(out)


def boc(code, min_m, max_m, min_n, max_n):
    return bytes([67]) + struct.pack(">Iiiiii", code, -1, min_m, max_m, min_n, max_n)


def boc1(code, del_m, max_m, del_n, max_n):
    return bytes([68, code, del_m, max_m, del_n, max_n])


EOC = bytes([69])


class HandMadeFonts(unittest.TestCase):
    def convert(self, data, mag=None):
        return read_pxl(gf2pxl.gf_to_pxl(gf2pxl.read_gf(data), mag))

    def test_forty_pixels_wide_takes_two_words(self):
        # Box 0..39 x 0..1: top row all black (paint_0, then paint1 40), then new_row_0 and
        # black 0..7, white 8..31, black 32..39.
        body = boc(65, 0, 39, 0, 1) + bytes([0, 64, 40]) + bytes([74, 8, 24, 8]) + EOC
        trailer, chars = self.convert(gf_file([(65, 0x80000, 40, body)]))
        wp, hp, xoff, yoff, address, tfm, rows = chars[65]
        self.assertEqual((wp, hp, xoff, yoff, tfm), (40, 2, 0, 1, 0x80000))
        self.assertEqual(address, 1)  # the first raster follows the 1001 word
        self.assertEqual(rows, [[0xFFFFFFFF, 0xFF000000], [0xFF000000, 0xFF000000]])
        self.assertEqual(trailer[4], 1 + 4)  # directory right after the 4 raster words

    def test_offsets_and_skips(self):
        # boc1 box m = -2..3, n = -1..2 (4 rows), so xoff = 2, yoff = 2.
        # Row n=2: white 1, black 2 (m -1..0).  skip1 1 skips row n=1 and lands
        # on n=0: white 0 then black 6.  new_row_5: n=-1, black at m=3.
        body = (boc1(7, 5, 3, 3, 2) + bytes([1, 2]) + bytes([71, 1]) + bytes([0, 6]) +
                bytes([74 + 5, 1]) + EOC)
        _, chars = self.convert(gf_file([(7, 1000, 3, body)]))
        wp, hp, xoff, yoff, _, _, rows = chars[7]
        self.assertEqual((wp, hp, xoff, yoff), (6, 4, 2, 2))
        self.assertEqual(rows, [[0b011000 << 26], [0], [0b111111 << 26], [0b000001 << 26]])

    def test_specials_are_passed_over(self):
        # xxx1 "ab" and yyy before the boc, no_op and xxx1 inside the character.
        specials = bytes([239, 2]) + b"ab" + bytes([243, 0, 0, 0, 1])
        body = boc1(1, 0, 0, 0, 0) + bytes([244, 239, 1]) + b"z" + bytes([0, 1]) + EOC
        _, chars = self.convert(gf_file([(1, 5, 1, body)], specials=specials))
        self.assertEqual(chars[1][:4], (1, 1, 0, 0))
        self.assertEqual(chars[1][6], [[0x80000000]])

    def test_trailer_and_missing_characters(self):
        body = boc1(3, 0, 0, 0, 0) + bytes([0, 1]) + EOC
        data = gf_file([(3, 77, 1, body)], hppp=int(300 / 72.27 * 65536 + 0.5),
                       checksum=0xCAFEF00D, design=7 << 20)
        trailer, chars = self.convert(data)
        self.assertEqual(trailer[:4], (1001, 0xCAFEF00D, 1500, 7 << 20))
        self.assertEqual(trailer[5], 1001)
        self.assertEqual(chars[3][5], 77)
        for code in (0, 2, 4, 127):
            self.assertEqual(chars[code][:6], (0, 0, 0, 0, 0, 0))
        trailer, _ = self.convert(data, mag=999)
        self.assertEqual(trailer[2], 999)

    def test_blank_character_keeps_its_width_and_no_raster(self):
        # A box whose maximum lies below its minimum holds no pixels at all.
        body = boc(32, 5, 4, 3, 2) + EOC
        ink = boc1(33, 0, 0, 0, 0) + bytes([0, 1]) + EOC
        _, chars = self.convert(gf_file([(32, 4242, 3, body), (33, 1, 1, ink)]))
        self.assertEqual(chars[32][:4], (0, 0, 0, 0))
        self.assertEqual(chars[32][5], 4242)

    def test_codes_above_127_are_refused(self):
        body = boc1(200, 0, 0, 0, 0) + bytes([0, 1]) + EOC
        with self.assertRaises(gf2pxl.GFError):
            gf2pxl.gf_to_pxl(gf2pxl.read_gf(gf_file([(200, 1, 1, body)])))

    def test_damaged_gf_is_refused(self):
        good = gf_file([(1, 1, 1, boc1(1, 0, 0, 0, 0) + bytes([0, 1]) + EOC)])
        for name, data in (("no trailer", good[:-6] + bytes([223] * 6)),
                           ("cut short", good[:20]),
                           ("not GF", b"\x00" + good[1:])):
            with self.subTest(name):
                with self.assertRaises(gf2pxl.GFError):
                    gf2pxl.read_gf(data)


class SelfCheck(unittest.TestCase):
    def test_check_mode_passes_and_catches_a_flipped_bit(self):
        gf_path = os.path.join(FIXTURES, "fonts", "121", "cmr10.gf")
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "cmr10.pxl")
            done = subprocess.run([sys.executable, os.path.join(HERE, "gf2pxl.py"), "--check",
                                   gf_path, out], capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(out, "rb") as f:
                data = bytearray(f.read())
        with open(gf_path, "rb") as f:
            gf = gf2pxl.read_gf(f.read())
        self.assertEqual(gf2pxl.check(gf, bytes(data)), [])
        address = struct.unpack(">I", data[-8:-4])[0]
        a_raster = struct.unpack(">I", data[(address + 4 * 65 + 2) * 4:(address + 4 * 65 + 3) * 4])[0]
        data[a_raster * 4] ^= 0x40  # one pixel of the top row of "A"
        faults = gf2pxl.check(gf, bytes(data))
        self.assertEqual(faults, ["character 65 raster differs from the GF bitmap"])


if __name__ == "__main__":
    unittest.main()
