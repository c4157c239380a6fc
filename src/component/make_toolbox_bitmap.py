#!/usr/bin/env python3
"""Writes the component's toolbox bitmap (resource 102): 16 x 16 pixels in the
standard 16-colour palette, a magnifying glass over a page of text.

Usage: make_toolbox_bitmap.py OUTPUT.bmp
"""
import struct
import sys

# The 16 standard VGA colours, index -> (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# One character per pixel, top row first:
#   . background (light grey)   # page edge (dark grey)   w page (white)
#   - text line (navy)          o lens rim (black)        c lens glass (cyan)
#   h handle (olive)
PICTURE = [
    "................",
    ".#########......",
    ".#wwwwwwww#.....",
    ".#w------w#.....",
    ".#wwwwwwwww#....",
    ".#w----oooo#....",
    ".#wwwwoccccoo...",
    ".#w--occcccco...",
    ".#wwwoccwcccco..",
    ".#w--occcccco...",
    ".#wwwwoccccoo...",
    ".#w----oooohh...",
    ".#wwwwwwwww#hh..",
    ".###########.hh.",
    ".............hh.",
    "................",
]
COLOURS = {".": 7, "#": 8, "w": 15, "-": 4, "o": 0, "c": 14, "h": 3}


def bitmap_bytes():
    width, height = 16, 16
    rows = []
    for line in reversed(PICTURE):  # a BMP stores the bottom row first
        assert len(line) == width, line
        indices = [COLOURS[ch] for ch in line]
        rows.append(bytes((indices[i] << 4) | indices[i + 1] for i in range(0, width, 2)))
    pixels = b"".join(rows)  # 8 bytes a row: already a multiple of 4
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 0, 0, 16, 0)
    offset = 14 + len(info) + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + palette + pixels


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(bitmap_bytes())


if __name__ == "__main__":
    main()
