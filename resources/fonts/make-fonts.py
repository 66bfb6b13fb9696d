#!/usr/bin/python3
"""Makes the interface fonts of the player from open-licensed sources.

fn.ttf and fb.ttf: Vazirmatn Regular and Bold (SIL OFL 1.1, npm package "vazirmatn"),
renamed to the family "qvfont", with five exam-view symbols added in the private use area:
  U+E000 clock (exam duration)     U+E001 padlock (prerequisite)
  U+E002 target (pass mark)        U+E003 circular arrow (retake wait)
  U+E004 check in a circle (passed)
ft.ttf: Roboto Thin (Apache 2.0, Debian package fonts-roboto-unhinted), copied unchanged.

Usage: make-fonts.py VAZIRMATN_TTF_DIR [ROBOTO_THIN_TTF]
  cd /tmp && npm pack vazirmatn && tar xzf vazirmatn-*.tgz
  resources/fonts/make-fonts.py /tmp/package/fonts/ttf
Needs python3-fonttools. Writes next to this script.
"""

import math
import os
import shutil
import sys

from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
FAMILY = "qvfont"
SEGMENTS = 48  # straight segments per full circle


def area(points):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / 2


def oriented(points, clockwise):
    """TrueType fills clockwise outer contours; holes run counter-clockwise."""
    if (area(points) < 0) != clockwise:
        points = list(reversed(points))
    return points


def circle(cx, cy, r, n=SEGMENTS):
    return [(cx + r * math.cos(2 * math.pi * i / n), cy + r * math.sin(2 * math.pi * i / n)) for i in range(n)]


def arc(cx, cy, r0, r1, a0, a1):
    """A thick arc between radii r0 < r1 from angle a0 to a1 (degrees, counter-clockwise)."""
    n = max(2, int(abs(a1 - a0) / 360 * SEGMENTS) + 1)
    outer = [(cx + r1 * math.cos(math.radians(a0 + (a1 - a0) * i / n)),
              cy + r1 * math.sin(math.radians(a0 + (a1 - a0) * i / n))) for i in range(n + 1)]
    inner = [(cx + r0 * math.cos(math.radians(a1 - (a1 - a0) * i / n)),
              cy + r0 * math.sin(math.radians(a1 - (a1 - a0) * i / n))) for i in range(n + 1)]
    return outer + inner


def bar(x0, y0, x1, y1, width):
    """A straight stroke of the given width with square ends from (x0, y0) to (x1, y1)."""
    length = math.hypot(x1 - x0, y1 - y0)
    nx, ny = -(y1 - y0) / length * width / 2, (x1 - x0) / length * width / 2
    return [(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)]


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]


def ring(cx, cy, r, stroke):
    return [oriented(circle(cx, cy, r + stroke / 2), True),
            oriented(circle(cx, cy, r - stroke / 2), False)]


def symbols(size, stroke):
    """Contours of the five symbols in a size x size box whose lower-left corner is (0, 0)."""
    c, r = size / 2, size / 2 - stroke / 2
    cw = lambda p: oriented(p, True)
    clock = ring(c, c, r, stroke) + [
        cw(bar(c, c - stroke / 2, c, c + r * 0.62, stroke)),
        cw(bar(c - stroke / 2, c, c + r * 0.5, c, stroke)),
    ]
    body_top = size * 0.55
    shackle_r = size * 0.27
    lock = [
        cw(rect(size * 0.12, 0, size * 0.88, body_top)),
        oriented(rect(size * 0.12 + stroke, stroke, size * 0.88 - stroke, body_top - stroke), False),
        cw(rect(c - stroke * 0.45, body_top * 0.28, c + stroke * 0.45, body_top * 0.68)),
        cw(arc(c, size - stroke / 2 - shackle_r, shackle_r - stroke / 2, shackle_r + stroke / 2, 0, 180)),
        cw(rect(c - shackle_r - stroke / 2, body_top - 1, c - shackle_r + stroke / 2,
                size - stroke / 2 - shackle_r)),
        cw(rect(c + shackle_r - stroke / 2, body_top - 1, c + shackle_r + stroke / 2,
                size - stroke / 2 - shackle_r)),
    ]
    target = ring(c, c, r, stroke) + ring(c, c, r * 0.5, stroke) + [cw(circle(c, c, stroke * 0.75, 24))]
    head = stroke * 1.9
    tip_angle = math.radians(60)
    ax, ay = c + r * math.cos(tip_angle), c + r * math.sin(tip_angle)
    tx, ty = -math.sin(tip_angle), math.cos(tip_angle)  # direction of travel at the arc's end
    nx, ny = math.cos(tip_angle), math.sin(tip_angle)
    retake = [
        cw(arc(c, c, r - stroke / 2, r + stroke / 2, 60 - 300, 60)),
        cw([(ax + nx * head, ay + ny * head), (ax + tx * head * 1.3, ay + ty * head * 1.3),
            (ax - nx * head, ay - ny * head)]),
    ]
    passed = ring(c, c, r, stroke) + [
        cw(bar(size * 0.27, size * 0.52, size * 0.44, size * 0.33, stroke * 1.1)),
        cw(bar(size * 0.44 - stroke * 0.35, size * 0.33 - stroke * 0.35, size * 0.74, size * 0.68, stroke * 1.1)),
    ]
    return [clock, lock, target, retake, passed]


def add_symbols(font, bold):
    caps = font["OS/2"].sCapHeight
    size = round(caps * 1.02)
    stroke = size * (0.15 if bold else 0.11)
    bottom = round(-size * 0.04)
    side = round(size * 0.12)
    order = font.getGlyphOrder()
    glyf, hmtx = font["glyf"], font["hmtx"]
    for index, contours in enumerate(symbols(size, stroke)):
        name = "uniE00%d" % index
        pen = TTGlyphPen(None)
        for contour in contours:
            pen.moveTo((round(contour[0][0] + side), round(contour[0][1] + bottom)))
            for x, y in contour[1:]:
                pen.lineTo((round(x + side), round(y + bottom)))
            pen.closePath()
        glyph = pen.glyph()
        glyph.recalcBounds(glyf)
        if name not in order:
            order.append(name)
        glyf[name] = glyph
        hmtx[name] = (size + 2 * side, glyph.xMin)
        for table in font["cmap"].tables:
            if table.isUnicode():
                table.cmap[0xE000 + index] = name
    font.setGlyphOrder(order)
    glyf.glyphOrder = order


def rename(font, bold):
    style = "Bold" if bold else "Regular"
    names = font["name"]
    for record in list(names.names):
        if record.nameID in (16, 17, 21, 22):
            names.removeNames(nameID=record.nameID)
    for platform in ((3, 1, 0x409), (1, 0, 0)):
        if not any(r.platformID == platform[0] for r in names.names):
            continue
        names.setName(FAMILY, 1, *platform)
        names.setName(style, 2, *platform)
        names.setName("%s %s" % (FAMILY, style), 4, *platform)
        names.setName("%s-%s" % (FAMILY, style), 6, *platform)
        names.setName("%s-%s; derived from Vazirmatn" % (FAMILY, style), 3, *platform)
    font["OS/2"].usWeightClass = 700 if bold else 400
    font["OS/2"].fsSelection = (font["OS/2"].fsSelection & ~0b1100001) | (0b100000 if bold else 0b1000000)
    font["head"].macStyle = 1 if bold else 0


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    source = sys.argv[1]
    for style, out in (("Regular", "fn.ttf"), ("Bold", "fb.ttf")):
        font = TTFont(os.path.join(source, "Vazirmatn-%s.ttf" % style))
        bold = style == "Bold"
        rename(font, bold)
        add_symbols(font, bold)
        for table in ("hdmx", "LTSH", "VDMX"):
            if table in font:
                del font[table]
        font.save(os.path.join(HERE, out))
    thin = sys.argv[2] if len(sys.argv) > 2 else \
        "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Thin.ttf"
    shutil.copyfile(thin, os.path.join(HERE, "ft.ttf"))


if __name__ == "__main__":
    main()
