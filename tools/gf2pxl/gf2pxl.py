#!/usr/bin/env python3
"""Convert a METAFONT GF font file into a PXL raster font file (format 1001).

Nobody makes PXL files any more, so the test fonts in that format are made
here from the GF files that mf writes.  The PXL file holds, in 32-bit
big-endian words:

  word 0           1001
  rasters          each character hp rows, top row first; each row
                   (wp + 31) / 32 words, leftmost pixel in the most
                   significant bit, padded with white (0) bits
  directory        128 entries of 4 words, entry c for character code c:
                     wp (u16), hp (u16), xoff (s16), yoff (s16),
                     raster word address (u32),
                     TFM width (u32, units of 2^-20 of the design size)
  trailer          checksum, magnification, design size,
                   directory word address, 1001

The box of a character is the one its GF boc command states, so the PXL
raster has exactly the rows and columns that a GF reader would allocate:
wp = max_m - min_m + 1, hp = max_n - min_n + 1, xoff = -min_m (columns from
the raster's left edge to the reference point), yoff = max_n (rows from the
top row down to the reference row).  The magnification word is five times
the resolution in dots per inch, rounded (603 for 120.6 dpi), computed from
the GF postamble's hppp unless --mag says otherwise.

Usage:
  gf2pxl.py [--mag N] INPUT.gf OUTPUT.pxl
  gf2pxl.py --check INPUT.gf OUTPUT.pxl   (convert, then read the PXL back
                                           and compare every raster)
"""

import argparse
import struct
import sys

PXL_ID = 1001
PXL_CHARS = 128

# GF opcodes.
PAINT1, PAINT2, PAINT3 = 64, 65, 66
BOC, BOC1, EOC = 67, 68, 69
SKIP0, SKIP1, SKIP2, SKIP3 = 70, 71, 72, 73
NEW_ROW_0, NEW_ROW_164 = 74, 238
XXX1, XXX2, XXX3, XXX4 = 239, 240, 241, 242
YYY, NO_OP = 243, 244
CHAR_LOC, CHAR_LOC0 = 245, 246
PRE, POST, POST_POST = 247, 248, 249
GF_ID = 131


class GFError(Exception):
    pass


class Reader:
    def __init__(self, data, pos=0):
        self.data = data
        self.pos = pos

    def need(self, n):
        if self.pos + n > len(self.data):
            raise GFError("GF file ends in the middle of a command at byte %d" % self.pos)

    def u(self, n):
        self.need(n)
        v = int.from_bytes(self.data[self.pos:self.pos + n], "big")
        self.pos += n
        return v

    def s(self, n):
        self.need(n)
        v = int.from_bytes(self.data[self.pos:self.pos + n], "big", signed=True)
        self.pos += n
        return v


class GFChar:
    """One character: its locator fields and its black pixels in GF coordinates."""

    def __init__(self, code):
        self.code = code
        self.dx = 0
        self.dy = 0
        self.w = 0
        self.p = -1
        self.min_m = self.max_m = self.min_n = self.max_n = 0
        self.black = set()  # (m, n) pairs

    @property
    def wp(self):
        return max(self.max_m - self.min_m + 1, 0)

    @property
    def hp(self):
        return max(self.max_n - self.min_n + 1, 0)

    def rows(self):
        """The raster as lists of booleans, top row first, box as stated by boc."""
        wp, hp = self.wp, self.hp
        if wp == 0 or hp == 0:
            return []
        out = [[False] * wp for _ in range(hp)]
        for m, n in self.black:
            out[self.max_n - n][m - self.min_m] = True
        return out


class GFFont:
    def __init__(self):
        self.comment = b""
        self.design_size = 0
        self.checksum = 0
        self.hppp = 0
        self.vppp = 0
        self.box = (0, 0, 0, 0)
        self.chars = {}  # code -> GFChar


def _skip_special(r, op):
    if op in (XXX1, XXX2, XXX3, XXX4):
        k = r.u(op - XXX1 + 1)
        r.need(k)
        r.pos += k
        return True
    if op == YYY:
        r.u(4)
        return True
    return op == NO_OP


def _decode_char(data, pos, ch):
    """Run the commands of the character whose boc (or leading specials) is at pos."""
    r = Reader(data, pos)
    while True:
        op = r.u(1)
        if not _skip_special(r, op):
            break
    if op == BOC:
        code = r.u(4)
        r.s(4)  # back pointer to the previous boc of the same code
        min_m, max_m, min_n, max_n = r.s(4), r.s(4), r.s(4), r.s(4)
    elif op == BOC1:
        code = r.u(1)
        del_m, max_m, del_n, max_n = r.u(1), r.u(1), r.u(1), r.u(1)
        min_m, min_n = max_m - del_m, max_n - del_n
    else:
        raise GFError("no boc at byte %d (opcode %d)" % (pos, op))
    if code % 256 != ch.code:
        raise GFError("locator of character %d points at a boc for %d" % (ch.code, code))
    ch.min_m, ch.max_m, ch.min_n, ch.max_n = min_m, max_m, min_n, max_n
    m, n, black = min_m, max_n, False
    while True:
        op = r.u(1)
        if op < PAINT1 or op in (PAINT1, PAINT2, PAINT3):
            d = op if op < PAINT1 else r.u(op - PAINT1 + 1)
            if black:
                for x in range(m, m + d):
                    ch.black.add((x, n))
            m += d
            black = not black
        elif op == EOC:
            break
        elif op == SKIP0:
            n, m, black = n - 1, min_m, False
        elif SKIP1 <= op <= SKIP3:
            d = r.u(op - SKIP1 + 1)
            n, m, black = n - d - 1, min_m, False
        elif NEW_ROW_0 <= op <= NEW_ROW_164:
            n, m, black = n - 1, min_m + op - NEW_ROW_0, True
        elif _skip_special(r, op):
            pass
        else:
            raise GFError("opcode %d inside character %d" % (op, ch.code))
    for x, y in ch.black:
        if not (min_m <= x <= max_m and min_n <= y <= max_n):
            raise GFError("character %d paints outside its boc box" % ch.code)


def read_gf(data):
    """Read a GF file from its postamble, as a device driver would."""
    font = GFFont()
    if len(data) < 3 or data[0] != PRE or data[1] != GF_ID:
        raise GFError("not a GF file (no pre and id byte at its start)")
    font.comment = data[3:3 + data[2]]
    end = len(data) - 1
    while end >= 0 and data[end] == 223:
        end -= 1
    if end < 5 or data[end] != GF_ID or data[end - 5] != POST_POST:
        raise GFError("GF trailer not found")
    q = int.from_bytes(data[end - 4:end], "big")
    r = Reader(data, q)
    if r.u(1) != POST:
        raise GFError("no post at the postamble address %d" % q)
    r.u(4)  # pointer to the last eoc
    font.design_size = r.u(4)
    font.checksum = r.u(4)
    font.hppp = r.u(4)
    font.vppp = r.u(4)
    font.box = (r.s(4), r.s(4), r.s(4), r.s(4))
    while True:
        op = r.u(1)
        if op == POST_POST:
            break
        if op == NO_OP:
            continue
        if op == CHAR_LOC:
            ch = GFChar(r.u(1))
            ch.dx, ch.dy, ch.w, ch.p = r.s(4), r.s(4), r.u(4), r.s(4)
        elif op == CHAR_LOC0:
            ch = GFChar(r.u(1))
            ch.dx, ch.dy, ch.w, ch.p = r.u(1) * 65536, 0, r.u(4), r.s(4)
        else:
            raise GFError("opcode %d among the character locators" % op)
        font.chars[ch.code] = ch
    for ch in font.chars.values():
        if ch.p >= 0:
            _decode_char(data, ch.p, ch)
    return font


def magnification_of(font):
    """Five times the horizontal resolution in dots per inch, rounded."""
    return int(font.hppp * 361.35 / 65536 + 0.5)


def pack_row(row):
    words = (len(row) + 31) // 32
    value = 0
    for i, bit in enumerate(row):
        if bit:
            value |= 1 << (words * 32 - 1 - i)
    return value.to_bytes(words * 4, "big")


def gf_to_pxl(font, mag=None):
    """Lay out the PXL file for a GF font; returns its bytes."""
    if mag is None:
        mag = magnification_of(font)
    for code in font.chars:
        if code >= PXL_CHARS:
            raise GFError("character %d does not fit a 128-character PXL font" % code)
    out = bytearray(struct.pack(">I", PXL_ID))
    entries = []
    for code in range(PXL_CHARS):
        ch = font.chars.get(code)
        if ch is None:
            entries.append((0, 0, 0, 0, 0, 0))
            continue
        address = len(out) // 4
        rows = ch.rows()
        for row in rows:
            out += pack_row(row)
        if rows:
            wp, hp, xoff, yoff = ch.wp, ch.hp, -ch.min_m, ch.max_n
        else:
            wp = hp = xoff = yoff = 0
        for v, lo, hi in ((wp, 0, 0xFFFF), (hp, 0, 0xFFFF), (xoff, -0x8000, 0x7FFF),
                          (yoff, -0x8000, 0x7FFF)):
            if not lo <= v <= hi:
                raise GFError("character %d does not fit the PXL directory fields" % code)
        entries.append((wp, hp, xoff, yoff, address, ch.w))
    directory = len(out) // 4
    for wp, hp, xoff, yoff, address, w in entries:
        out += struct.pack(">HHhhII", wp, hp, xoff, yoff, address, w)
    out += struct.pack(">IIIII", font.checksum, mag, font.design_size, directory, PXL_ID)
    return bytes(out)


class PXLFont:
    def __init__(self):
        self.checksum = self.mag = self.design_size = self.directory = 0
        self.entries = []  # (wp, hp, xoff, yoff, address, tfm_width) per code
        self.rasters = []  # rows of booleans per code, top row first


def read_pxl(data):
    """Read a PXL file back from its trailer; used by the self-check and the tests."""
    if len(data) < 4 * (1 + 5) or len(data) % 4:
        raise GFError("PXL file too short or not whole words")
    if struct.unpack(">I", data[:4])[0] != PXL_ID:
        raise GFError("PXL file does not start with 1001")
    font = PXLFont()
    font.checksum, font.mag, font.design_size, font.directory, last = struct.unpack(
        ">IIIII", data[-20:])
    if last != PXL_ID:
        raise GFError("PXL file does not end with 1001")
    for code in range(PXL_CHARS):
        at = font.directory * 4 + 16 * code
        entry = struct.unpack(">HHhhII", data[at:at + 16])
        font.entries.append(entry)
        wp, hp, _, _, address, _ = entry
        words = (wp + 31) // 32
        rows = []
        for r in range(hp):
            start = (address + r * words) * 4
            value = int.from_bytes(data[start:start + words * 4], "big")
            if value & ((1 << (words * 32 - wp)) - 1):
                raise GFError("character %d row %d has black padding bits" % (code, r))
            rows.append([bool(value >> (words * 32 - 1 - i) & 1) for i in range(wp)])
        font.rasters.append(rows)
    return font


def check(gf, pxl_bytes, mag=None):
    """Compare a PXL file with the GF font it was made from; returns a list of faults."""
    pxl = read_pxl(pxl_bytes)
    faults = []
    want_mag = magnification_of(gf) if mag is None else mag
    for name, got, want in (("checksum", pxl.checksum, gf.checksum),
                            ("magnification", pxl.mag, want_mag),
                            ("design size", pxl.design_size, gf.design_size)):
        if got != want:
            faults.append("%s %d, GF says %d" % (name, got, want))
    for code in range(PXL_CHARS):
        wp, hp, xoff, yoff, _, tfm = pxl.entries[code]
        ch = gf.chars.get(code)
        if ch is None:
            if pxl.entries[code] != (0, 0, 0, 0, 0, 0):
                faults.append("character %d is not in the GF file but has an entry" % code)
            continue
        if tfm != ch.w:
            faults.append("character %d TFM width %d, GF says %d" % (code, tfm, ch.w))
        if ch.rows():
            if (wp, hp, xoff, yoff) != (ch.wp, ch.hp, -ch.min_m, ch.max_n):
                faults.append("character %d box %r" % (code, (wp, hp, xoff, yoff)))
            # Compare pixel by pixel in GF coordinates, so that a box that is
            # right but a raster that is shifted or flipped is caught too.
            got = {(c - xoff, yoff - r) for r, row in enumerate(pxl.rasters[code])
                   for c, bit in enumerate(row) if bit}
            if got != ch.black:
                faults.append("character %d raster differs from the GF bitmap" % code)
        elif (wp, hp) != (0, 0):
            faults.append("blank character %d has a box" % code)
    return faults


def main(argv=None):
    ap = argparse.ArgumentParser(description="Convert a GF font file to PXL (format 1001).")
    ap.add_argument("--mag", type=int, default=None,
                    help="magnification word (5 x dpi); default from the GF hppp")
    ap.add_argument("--check", action="store_true",
                    help="read the written PXL back and compare it with the GF bitmaps")
    ap.add_argument("gf")
    ap.add_argument("pxl")
    args = ap.parse_args(argv)
    try:
        with open(args.gf, "rb") as f:
            gf = read_gf(f.read())
        data = gf_to_pxl(gf, args.mag)
        with open(args.pxl, "wb") as f:
            f.write(data)
        if args.check:
            with open(args.pxl, "rb") as f:
                faults = check(gf, f.read(), args.mag)
            if faults:
                for fault in faults:
                    print("gf2pxl: %s: %s" % (args.pxl, fault), file=sys.stderr)
                return 1
    except (OSError, GFError) as e:
        print("gf2pxl: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
