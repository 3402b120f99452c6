#!/usr/bin/env python3
"""Draws the program's cursor pictures (32x32 black on white outlines with
transparency, one PNG per cursor name in data/cursors, and hotspots.txt with
each name's hot spot) and its toolbar strips (16x16 cells side by side, one
PNG per toolbar in data/toolbars). Run it again after changing a picture; the
output is committed, so the build needs no Python."""
import os
import struct
import sys
import zlib

N = 32
CLEAR, WHITE, BLACK = 0, 1, 2

# 3x5 glyphs for the badges that tell the tool cursors apart.
FONT = {
    'A': "010101111101101", 'B': "110101110101110", 'C': "011100100100011",
    'D': "110101101101110", 'E': "111100110100111", 'F': "111100110100100",
    'G': "011100101101011", 'H': "101101111101101", 'I': "111010010010111",
    'K': "101101110101101", 'L': "100100100100111", 'M': "101111111101101",
    'N': "110101101101101", 'O': "010101101101010", 'P': "110101110100100",
    'R': "110101110101101", 'S': "011100010001110", 'T': "111010010010010",
    'U': "101101101101111", 'V': "101101101101010", 'W': "101101111111101",
    'X': "101101010101101", 'Y': "101101010010010", 'Z': "111001010100111",
    '+': "000010111010000", '-': "000000111000000", '3': "111001011001111",
    '2': "111001111100111", 'Q': "010101101111011",
}


class Canvas:
    def __init__(self, w=N, h=N):
        self.w, self.h = w, h
        self.px = [[CLEAR] * w for _ in range(h)]

    def inside(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h

    def put(self, x, y, c):
        if self.inside(x, y):
            if c == WHITE and self.px[y][x] == BLACK:
                return
            self.px[y][x] = c

    def dot(self, x, y):
        # A black pixel with a white rim, so it shows on any background.
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                self.put(x + dx, y + dy, WHITE)
        if self.inside(x, y):
            self.px[y][x] = BLACK

    def line(self, x0, y0, x1, y1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        pts = [(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps)) for i in range(steps + 1)]
        for x, y in pts:
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    self.put(x + dx, y + dy, WHITE)
        for x, y in pts:
            if self.inside(x, y):
                self.px[y][x] = BLACK

    def rect(self, x0, y0, x1, y1):
        self.line(x0, y0, x1, y0); self.line(x1, y0, x1, y1)
        self.line(x1, y1, x0, y1); self.line(x0, y1, x0, y0)

    def circle(self, cx, cy, r, a0=0, a1=360):
        import math
        prev = None
        for a in range(a0, a1 + 1, 6):
            p = (round(cx + r * math.cos(math.radians(a))), round(cy - r * math.sin(math.radians(a))))
            if prev:
                self.line(*prev, *p)
            prev = p

    def arrow_head(self, x, y, dx, dy):
        # A small head at (x, y) pointing along (dx, dy).
        self.line(x, y, x - 3 * dx - 3 * dy, y - 3 * dy + 3 * dx)
        self.line(x, y, x - 3 * dx + 3 * dy, y - 3 * dy - 3 * dx)

    def pointer(self):
        # The plain arrow, tip at (1, 1).
        self.line(1, 1, 1, 15); self.line(1, 1, 11, 11)
        self.line(1, 15, 5, 11); self.line(5, 11, 11, 11)
        self.line(4, 12, 7, 18)

    def text(self, x, y, s):
        for i, ch in enumerate(s):
            g = FONT[ch]
            for r in range(5):
                for c in range(3):
                    if g[r * 3 + c] == '1':
                        self.dot(x + i * 4 + c, y + r)

    def png(self):
        colours = {CLEAR: (0, 0, 0, 0), WHITE: (255, 255, 255, 255), BLACK: (0, 0, 0, 255)}
        raw = b''.join(b'\0' + b''.join(bytes(colours[c]) for c in row) for row in self.px)
        def chunk(kind, data):
            return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
        return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def cross(c, size=9):
    c.line(15 - size, 15, 15 + size, 15); c.line(15, 15 - size, 15, 15 + size)
    return (15, 15)


def badge(label):
    # The arrow with a short label below and to the right of it.
    def draw(c):
        c.pointer()
        c.text(31 - 4 * len(label), 25, label)
        return (1, 1)
    return draw


def mirror(c):
    c.line(15, 3, 15, 28); c.line(12, 9, 4, 15); c.line(4, 15, 12, 21)
    c.line(18, 9, 26, 15); c.line(26, 15, 18, 21)
    return (15, 15)


def rotate(c):
    c.circle(15, 15, 10, 30, 330); c.arrow_head(24, 10, 0, -1)
    c.dot(15, 15)
    return (15, 15)


def scale(c):
    c.line(5, 5, 26, 26); c.arrow_head(5, 5, -1, -1); c.arrow_head(26, 26, 1, 1)
    c.rect(12, 3, 28, 19)
    return (15, 15)


def tape(c):
    c.rect(2, 8, 18, 22); c.circle(10, 15, 3); c.line(18, 20, 29, 20); c.line(29, 17, 29, 23)
    return (29, 20)


def zoom(c, sign=None):
    c.circle(12, 12, 8); c.line(18, 18, 28, 28); c.line(19, 19, 27, 27)
    if sign:
        c.line(8, 12, 16, 12)
        if sign == '+':
            c.line(12, 8, 12, 16)
    return (12, 12)


def pan(c):
    c.line(15, 3, 15, 27); c.line(3, 15, 27, 15)
    for x, y, dx, dy in ((15, 3, 0, -1), (15, 27, 0, 1), (3, 15, -1, 0), (27, 15, 1, 0)):
        c.arrow_head(x, y, dx, dy)
    return (15, 15)


def pencil(c, label=None):
    c.line(2, 29, 6, 19); c.line(2, 29, 12, 25); c.line(6, 19, 24, 1); c.line(12, 25, 30, 7)
    c.line(24, 1, 30, 7); c.line(6, 19, 12, 25)
    if label:
        c.text(14, 26, label)
    return (2, 29)


def double_arrow(vertical):
    def draw(c):
        if vertical:
            c.line(15, 3, 15, 27); c.arrow_head(15, 3, 0, -1); c.arrow_head(15, 27, 0, 1)
            c.line(9, 15, 21, 15)
        else:
            c.line(3, 15, 27, 15); c.arrow_head(3, 15, -1, 0); c.arrow_head(27, 15, 1, 0)
            c.line(15, 9, 15, 21)
        return (15, 15)
    return draw


def x_cursor(c):
    c.line(6, 6, 24, 24); c.line(24, 6, 6, 24)
    return (15, 15)


def box(label):
    def draw(c):
        cross(c, 6)
        c.rect(18, 18, 30, 30) if not label else c.text(19, 22, label)
        return (15, 15)
    return draw


def dropper(label):
    def draw(c):
        c.line(2, 29, 14, 17); c.line(11, 14, 17, 20); c.circle(21, 10, 6)
        c.text(31 - 4 * len(label), 26, label)
        return (2, 29)
    return draw


def bucket(label):
    def draw(c):
        c.rect(8, 10, 20, 24); c.line(6, 10, 22, 10); c.line(22, 10, 26, 18); c.dot(26, 21)
        c.text(31 - 4 * len(label), 26, label) if label else None
        return (26, 21)
    return draw


def camera(label):
    def draw(c):
        c.rect(4, 10, 22, 22); c.line(22, 13, 28, 9); c.line(28, 9, 28, 23); c.line(28, 23, 22, 19)
        c.circle(13, 16, 3)
        if label:
            c.text(2, 25, label)
        return (13, 16)
    return draw


def blank(c):
    return (15, 15)


def hold(c):
    c.rect(8, 4, 22, 26); c.line(15, 8, 15, 22); c.line(11, 18, 15, 22); c.line(19, 18, 15, 22)
    return (15, 15)


def empty_cell(c):
    c.rect(8, 4, 22, 26); c.line(8, 4, 22, 26)
    return (15, 15)


def orbit(c):
    c.circle(15, 15, 11, 200, 520); c.arrow_head(5, 11, -1, 1); c.circle(15, 15, 3)
    return (15, 15)


def fov(c):
    c.line(4, 15, 27, 4); c.line(4, 15, 27, 26); c.circle(4, 15, 8, -30, 30)
    return (4, 15)


def dolly(c):
    c.line(15, 3, 15, 27); c.arrow_head(15, 3, 0, -1); c.arrow_head(15, 27, 0, 1); c.circle(15, 15, 5)
    return (15, 15)


def hand_line(c):
    c.line(3, 28, 28, 3); c.line(3, 28, 8, 23); c.dot(3, 28)
    return (3, 28)


CURSORS = {
    "IDC_MIRROR_CURSOR": mirror, "IDC_ROTATE_CURSOR": rotate, "IDC_SCALE_CURSOR": scale,
    "IDC_CROSS_CURSOR": cross, "IDC_TAPEMEASURE_CURSOR": tape, "IDC_ZOOM_CURSOR": zoom,
    "IDC_PAN_CURSOR": pan, "IDC_PENCIL_CURSOR": pencil, "IDC_ZLIMIT_CURSOR": badge("Z"),
    "IDC_VERTMOVE_CURSOR": double_arrow(True), "IDC_HORIZMOVE_CURSOR": double_arrow(False),
    "IDC_HOLDLINE_CURSOR": badge("H"), "IDC_DROPONCONNECT_CURSOR": badge("DC"),
    "IDC_SELCHANNEL_CURSOR": badge("CH"), "IDC_SELCHAN_SNAP_NOK": badge("NO"),
    "IDC_BRK_CONN_CURSOR": badge("BK"), "IDC_PM_CAMERA_CURSOR": camera("PM"),
    "IDC_PM_SELECT_CURSOR": badge("PM"), "IDC_ADD_INAC_KNOT_CURSOR": badge("+IK"),
    "IDC_GL_SELECT_EXT_CURSOR": badge("EX"), "IDC_GL_SELECT_TAN_CURSOR": badge("TN"),
    "IDC_GL_SELECT_BEAD_CURSOR": badge("BD"), "IDC_GL_SELECT_NEW_PIN_CURSOR": badge("PN"),
    "IDC_GL_SELECT_FILL_CURSOR": badge("FL"), "IDC_GL_CAMERA_CURSOR": camera(None),
    "IDC_GL_PIN_PATH_CURSOR": badge("PP"), "IDC_GL_DEL_BEAD_CURSOR": badge("-BD"),
    "IDC_GL_DEL_KNOT_CURSOR": badge("-K"), "IDC_GL_DRAW_FREEHAND_CURSOR": pencil,
    "IDC_GL_ADD_BEAD_CURSOR": badge("+BD"), "IDC_X_CURSOR": x_cursor,
    "IDC_GL_ELLIPSE_CENT_CURSOR": box("EC"), "IDC_GL_ELLIPSE_EDGE_CURSOR": box("EE"),
    "IDC_GL_SELECT_GROUP_CURSOR": badge("GR"), "IDC_GL_RECT_CENT_CURSOR": box("RC"),
    "IDC_GL_RECT_EDGE_CURSOR": box("RE"), "IDC_GL_RND_RECT_CENT_CURSOR": box("RR"),
    "IDC_GL_RND_RECT_EDGE_CURSOR": box("RS"), "IDC_GL_INSERT_KNOT_CURSOR": badge("+K"),
    "IDC_GL_KNOT_SLIDE_CURSOR": badge("KS"), "IDC_GL_DRAW_CURVE_CURSOR": lambda c: pencil(c, "C"),
    "IDC_GL_DRAW_QUICKDRAW_CURSOR": lambda c: pencil(c, "Q"), "IDC_CONNECTION_END_CURSOR": badge("CE"),
    "IDC_BOX_RUBBER_CURSOR": box(None), "IDC_RUBBER_CURSOR": hand_line,
    "IDC_GL_ADD_KEY_MARKER_CURSOR": badge("+KM"), "IDC_GL_DEL_KEY_MARKER_CURSOR": badge("-KM"),
    "IDC_GL_SELECT_KEY_MARKER_CURSOR": badge("KM"), "IDC_AB_MATTER_CURSOR": lambda c: pencil(c, "M"),
    "IDC_AB_ERASER_CURSOR": lambda c: pencil(c, "E"), "IDC_AB_LINE_CURSOR": lambda c: pencil(c, "L"),
    "IDC_SPLICE_SEL_CURSOR": badge("SP"), "IDC_SPLICE_SEL_EDGE_CURSOR": badge("SE"),
    "IDC_SPLICE_CROSS_CURSOR": box("SP"), "IDC_PICK_COLOUR_CURSOR": dropper(""),
    "IDC_TPCURSOR_COPYPAINT": dropper("CP"), "IDC_TPCURSOR_COPYINK": dropper("CI"),
    "IDC_TPCURSOR_ERASE": lambda c: pencil(c, "ER"), "IDC_TPCURSOR_GAPFIX": lambda c: pencil(c, "GF"),
    "IDC_TPCURSOR_INKFILLRGN": bucket("IR"), "IDC_TPCURSOR_MARKUP": lambda c: pencil(c, "MK"),
    "IDC_TPCURSOR_PAINT": bucket(None), "IDC_TPCURSOR_INK": bucket("I"),
    "IDC_TPCURSOR_PENCIL": lambda c: pencil(c, "P"), "IDC_TPCURSOR_REGPAINT": bucket("RG"),
    "IDC_TPCURSOR_SMARTPAINT": bucket("S"), "IDC_TPCURSOR_INKBB": bucket("IB"),
    "IDC_TPCURSOR_INKINVBB": bucket("IV"), "IDC_TPCURSOR_ZOOM": lambda c: zoom(c, '+'),
    "IDC_TRANSPARENT_CURSOR": blank, "IDC_TPCURSOR_TRACE_SAMPLE": dropper("TS"),
    "IDC_3D_ORBIT_CAMERA": orbit, "IDC_3D_FOV_CAMERA": fov, "IDC_DOLLY": dolly,
    "IDC_XS_HOLD_CURSOR": hold, "IDC_XS_BLANK_CURSOR": empty_cell,
}


class Cell:
    """One 16x16 toolbar cell drawn into a strip at a horizontal offset."""
    def __init__(self, strip, index):
        self.strip, self.ox = strip, index * 16

    def line(self, x0, y0, x1, y1):
        self.strip.line(self.ox + x0, y0, self.ox + x1, y1)

    def circle(self, cx, cy, r):
        self.strip.circle(self.ox + cx, cy, r)

    def text(self, x, y, label):
        self.strip.text(self.ox + x, y, label)


def tb_arrow(c):
    c.line(3, 2, 3, 12); c.line(3, 2, 10, 9); c.line(3, 12, 6, 9); c.line(6, 9, 10, 9)


def tb_pan(c):
    c.line(8, 2, 8, 13); c.line(2, 8, 13, 8); c.line(8, 2, 6, 4); c.line(8, 2, 10, 4)
    c.line(8, 13, 6, 11); c.line(8, 13, 10, 11)


def tb_zoom(sign):
    def draw(c):
        c.circle(6, 6, 4); c.line(9, 9, 13, 13); c.line(4, 6, 8, 6)
        if sign == '+':
            c.line(6, 4, 6, 8)
    return draw


def tb_label(label):
    def draw(c):
        c.text(8 - 2 * len(label), 5, label)
    return draw


def tb_none(c):
    pass


TOOLBARS = {
    "IDR_CND_MP_TOOLBAR": [tb_arrow, tb_pan, tb_zoom('+'), tb_zoom('-')],
    "IDR_LAYOUT_TOOLBAR": [tb_label("BT"), tb_label("FR"), tb_label("TK"), tb_label("RB"), tb_label("CV"),
                           tb_none, tb_none, tb_arrow, tb_pan, tb_none,
                           tb_label("CW"), tb_label("ST"), tb_label("ED"), tb_label("CB"), tb_label("LS")],
    # The path toolkit's buttons in table order, separators left out.
    "IDR_PATHTOOLKIT": [tb_label("RE"), tb_label("CR"), tb_label("RR"), tb_label("CD"), tb_label("EL"),
                        tb_label("CE"), tb_label("PC"), tb_label("IN"), tb_label("UP"), tb_label("DM"),
                        tb_label("LK"), tb_label("BK"), tb_label("PN"), tb_label("SC"), tb_arrow, tb_zoom('+'),
                        tb_label("K+"), tb_label("M+"), tb_label("BP"), tb_label("RO"), tb_pan, tb_zoom('-'),
                        tb_label("K-"), tb_label("M-"), tb_label("MI"), tb_label("SK"), tb_label("MM")],
}


def draw_toolbars(root):
    out = os.path.join(root, "toolbars")
    os.makedirs(out, exist_ok=True)
    for name, cells in TOOLBARS.items():
        strip = Canvas(16 * len(cells), 16)
        for i, draw in enumerate(cells):
            draw(Cell(strip, i))
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(strip.png())


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
    draw_toolbars(root)
    out = os.path.join(root, "cursors")
    os.makedirs(out, exist_ok=True)
    lines = ["# Cursor name, then its hot spot (x y) in the 32x32 picture."]
    for name, draw in CURSORS.items():
        c = Canvas()
        hx, hy = draw(c)
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(c.png())
        lines.append(f"{name} {hx} {hy}")
    with open(os.path.join(out, "hotspots.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{len(CURSORS)} cursors", file=sys.stderr)


if __name__ == "__main__":
    main()
