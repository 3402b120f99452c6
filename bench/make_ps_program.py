#!/usr/bin/env python3
"""Writes the PostScript language benchmark's program: about 5 MB of paths of
reals, each built inside a procedure call, as an EPS exporter writes them. The
path and colour operators are procedures that fold their operands into an
integer checksum, so any interpreter does the same work and prints the same
line at the end. The output is the same on every run.

usage: make_ps_program.py OUTPUT [MEGABYTES]"""
import sys


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    limit = int(float(sys.argv[2]) * (1 << 20)) if len(sys.argv) == 3 else 5 << 20
    parts = [
        "/s 0 def /n 0 def\n"
        "/moveto { cvi exch cvi add s add /s exch def } bind def\n"
        "/lineto { pop pop /n n 1 add def } bind def\n"
        "/curveto { pop pop pop pop cvi exch cvi sub s add /s exch def } bind def\n"
        "/closepath { /n n 1 add def } bind def /fill { /n n 1 add def } bind def\n"
        "/setrgbcolor { add add cvi s add /s exch def } bind def\n"
        "/p { moveto lineto curveto closepath } bind def\n"
    ]
    size = len(parts[0])
    seed = 12345

    def coordinate():
        nonlocal seed
        seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
        return "%.2f" % (((seed >> 8) % 100000) / 100.0)

    lines = 0
    while size < limit:
        line = " ".join(coordinate() for _ in range(10)) + " p\n"
        lines += 1
        if lines % 20 == 0:
            line += "0.5 0.25 1 setrgbcolor fill\n"
        parts.append(line)
        size += len(line)
    # print and cvs: the text is the same whether `=` ends its line or not.
    parts.append("(checksum ) print s 20 string cvs print ( ) print n 20 string cvs print (\\n) print\n")
    with open(sys.argv[1], "w", newline="\n") as out:
        out.write("".join(parts))


if __name__ == "__main__":
    main()
