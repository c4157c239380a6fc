#!/usr/bin/env python3
"""Writes the banner across the top of the Index Generator dialog (bitmap
resource 205): 300 x 75 pixels, 24 bits a pixel (200 x 46 dialog units at the
dialog font's usual base units; the dialog stretches it to the item's size).
A navy-to-blue band, a magnifying glass over a page on the left, and the
words "Quorvan" and "Index Generator" drawn with a small pixel font.

Usage: make_banner_bitmap.py OUTPUT.bmp
"""
import struct
import sys

WIDTH, HEIGHT = 300, 75

# A 5 x 7 pixel font, only the letters the banner needs; '#' is ink.
GLYPHS = {
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "d": ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "n": [".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#"],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    "t": [".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "v": [".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "x": [".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"],
    " ": ["....."] * 7,
}

WHITE = (255, 255, 255)
PALE = (200, 220, 255)


def band(x, y):
    """The background: a horizontal gradient from navy to a lighter blue."""
    t = x / (WIDTH - 1)
    return (int(16 + 40 * t), int(32 + 70 * t), int(96 + 110 * t))


def draw_text(pixels, text, left, top, scale, colour):
    x = left
    for ch in text:
        glyph = GLYPHS[ch]
        for gy, row in enumerate(glyph):
            for gx, cell in enumerate(row):
                if cell != "#":
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        pixels[top + gy * scale + dy][x + gx * scale + dx] = colour
        x += 6 * scale  # five columns and one of spacing


def draw_emblem(pixels, left, top):
    """A white page with grey text lines under a magnifying glass."""
    page_w, page_h = 34, 46
    for y in range(top, top + page_h):
        for x in range(left, left + page_w):
            edge = y in (top, top + page_h - 1) or x in (left, left + page_w - 1)
            pixels[y][x] = (90, 90, 110) if edge else WHITE
    for line in range(6):
        y = top + 7 + line * 6
        for x in range(left + 6, left + page_w - 6 - (line % 3) * 4):
            pixels[y][x] = (110, 120, 150)
            pixels[y + 1][x] = (110, 120, 150)
    cx, cy, r = left + page_w - 4, top + page_h - 16, 12
    for y in range(cy - r - 2, cy + r + 3):
        for x in range(cx - r - 2, cx + r + 3):
            d2 = (x - cx) ** 2 + (y - cy) ** 2
            if d2 <= (r - 2) ** 2:
                base = pixels[y][x]
                pixels[y][x] = tuple(int(c * 0.55 + g * 0.45) for c, g in zip(base, (120, 200, 255)))
            elif d2 <= (r + 2) ** 2:
                pixels[y][x] = (20, 20, 30)
    for step in range(14):  # the handle, down and to the right
        hx, hy = cx + 9 + step, cy + 9 + step
        for dx in range(-2, 3):
            for dy in range(-2, 3):
                if abs(dx - dy) <= 2 and 0 <= hy + dy < HEIGHT and 0 <= hx + dx < WIDTH:
                    pixels[hy + dy][hx + dx] = (150, 110, 40)


def picture():
    pixels = [[band(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]
    for x in range(WIDTH):  # a light rule along the bottom edge
        pixels[HEIGHT - 2][x] = PALE
        pixels[HEIGHT - 1][x] = (10, 20, 60)
    draw_emblem(pixels, 18, 12)
    draw_text(pixels, "Quorvan", 92, 10, 4, WHITE)
    draw_text(pixels, "Index Generator", 92, 48, 2, PALE)
    return pixels


def bitmap_bytes(pixels):
    row_size = (WIDTH * 3 + 3) & ~3
    rows = []
    for row in reversed(pixels):  # a BMP stores the bottom row first
        data = b"".join(struct.pack("<BBB", b, g, r) for (r, g, b) in row)
        rows.append(data + b"\0" * (row_size - len(data)))
    image = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(image), 0, 0, 0, 0)
    offset = 14 + len(info)
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    return header + info + image


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(bitmap_bytes(picture()))


if __name__ == "__main__":
    main()
