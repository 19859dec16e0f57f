#!/usr/bin/env python3
"""Draws the skin's images (img/*.png, img/*.gif) from nothing but code.

Usage: draw-artwork.py <output folder>
       draw-artwork.py --icon <icon file> [<folder for each size as PNG>]

Every image is a small RGBA raster painted with a few shapes (rounded
rectangles, circles, strokes), each pixel covered by a 4x4 grid of samples
for smooth edges, and written as a PNG with zlib. The animated pictures are
GIFs: one raster per frame, mapped onto a palette of one colour's shades
over the white they are shown on, written with literal LZW codes only (a
clear code before the code width would grow), which every decoder reads.
The program's icon is the start page's dial again, drawn afresh at each
size it is shown at (see program_icon) and packed into one .ico file.
Only the standard library is used, so the build needs nothing else.
"""
import math
import os
import struct
import sys
import zlib

SAMPLES = 4


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def blend(self, x, y, color, coverage):
        if coverage <= 0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        r, g, b, a = color
        a = a * coverage
        dr, dg, db, da = self.pixels[y][x]
        out_a = a + da * (1 - a / 255.0)
        if out_a <= 0:
            return
        mix = lambda s, d: (s * a + d * da * (1 - a / 255.0)) / out_a
        self.pixels[y][x] = (round(mix(r, dr)), round(mix(g, dg)), round(mix(b, db)), round(out_a))

    def shape(self, inside, color, box=None):
        """Paints every pixel by the share of its samples for which inside(x, y) holds."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(max(0, int(y0)), min(self.height, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.width, int(math.ceil(x1)))):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                            hits += 1
                self.blend(x, y, color, hits / (SAMPLES * SAMPLES))

    def round_rect(self, x0, y0, x1, y1, radius, color):
        def inside(px, py):
            if not (x0 <= px <= x1 and y0 <= py <= y1):
                return False
            cx = min(max(px, x0 + radius), x1 - radius)
            cy = min(max(py, y0 + radius), y1 - radius)
            return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2
        self.shape(inside, color, (x0, y0, x1, y1))

    def circle(self, cx, cy, radius, color, hole=0):
        def inside(px, py):
            d = (px - cx) ** 2 + (py - cy) ** 2
            return hole ** 2 <= d <= radius ** 2
        self.shape(inside, color, (cx - radius, cy - radius, cx + radius, cy + radius))

    def stroke(self, ax, ay, bx, by, width, color):
        length2 = (bx - ax) ** 2 + (by - ay) ** 2

        def inside(px, py):
            t = 0 if length2 == 0 else ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / length2
            t = min(1, max(0, t))
            qx, qy = ax + t * (bx - ax), ay + t * (by - ay)
            return (px - qx) ** 2 + (py - qy) ** 2 <= (width / 2.0) ** 2
        pad = width
        self.shape(inside, color, (min(ax, bx) - pad, min(ay, by) - pad,
                                   max(ax, bx) + pad, max(ay, by) + pad))

    def png(self):
        raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


class Gif:
    """Frames of one colour at varying coverage, shown over white."""

    # Literal codes between two clear codes: the decoder's table then never
    # outgrows nine-bit codes.
    RUN = 200

    def __init__(self, width, height, color, delay_cs):
        self.width, self.height = width, height
        self.delay_cs = delay_cs
        self.frames = []
        # Index 0 is transparent; index i is color over white at coverage i/255.
        self.palette = [(255, 255, 255)] + [
            tuple(round(255 + (c - 255) * i / 255.0) for c in color[:3]) for i in range(1, 256)]

    def add(self, canvas):
        indices = bytearray()
        for row in canvas.pixels:
            for (_, _, _, a) in row:
                indices.append(0 if a < 4 else max(1, min(255, a)))
        self.frames.append(bytes(indices))

    @staticmethod
    def codes(indices):
        clear, end = 256, 257
        out = [clear]
        for at in range(0, len(indices), Gif.RUN):
            if at:
                out.append(clear)
            out.extend(indices[at:at + Gif.RUN])
        out.append(end)
        bits, count, data = 0, 0, bytearray()
        for code in out:
            bits |= code << count
            count += 9
            while count >= 8:
                data.append(bits & 0xFF)
                bits >>= 8
                count -= 8
        if count:
            data.append(bits & 0xFF)
        blocks = bytearray()
        for at in range(0, len(data), 255):
            piece = data[at:at + 255]
            blocks += bytes([len(piece)]) + piece
        return bytes([8]) + bytes(blocks) + b"\0"

    def gif(self):
        out = bytearray(b"GIF89a")
        out += struct.pack("<HHBBB", self.width, self.height, 0xF7, 0, 0)
        for rgb in self.palette:
            out += bytes(rgb)
        out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
        for indices in self.frames:
            # Each frame is whole: dispose of the last one back to the background.
            out += b"\x21\xF9\x04" + bytes([(2 << 2) | 1])
            out += struct.pack("<H", self.delay_cs) + b"\x00\x00"
            out += b"\x2C" + struct.pack("<HHHHB", 0, 0, self.width, self.height, 0)
            out += self.codes(indices)
        return bytes(out + b"\x3B")


# The palette: a deep teal for the frame, a warm orange for the start action.
TEAL = (18, 112, 128, 255)
TEAL_LIGHT = (38, 146, 160, 255)
TEAL_DARK = (10, 80, 92, 255)
ORANGE = (240, 128, 40, 255)
ORANGE_LIGHT = (250, 156, 72, 255)
ORANGE_DARK = (206, 100, 24, 255)
WHITE = (255, 255, 255, 255)
GREY = (214, 220, 224, 255)
TRACK = (236, 240, 242, 255)


def start_button(fill, ring):
    c = Canvas(160, 160)
    c.circle(80, 80, 78, ring)
    c.circle(80, 80, 68, fill)
    # a speedometer needle over a short arc
    for step in range(9):
        angle = math.radians(210 - step * 30)
        c.stroke(80 + 52 * math.cos(angle), 80 - 52 * math.sin(angle),
                 80 + 60 * math.cos(angle), 80 - 60 * math.sin(angle), 3, WHITE)
    c.stroke(80, 80, 80 + 40 * math.cos(math.radians(50)), 80 - 40 * math.sin(math.radians(50)),
             5, WHITE)
    c.circle(80, 80, 7, WHITE)
    return c


def wide_button(fill):
    c = Canvas(120, 36)
    c.round_rect(0, 0, 120, 36, 8, fill)
    return c


def caption_icon(kind, back):
    c = Canvas(28, 28)
    if back:
        c.round_rect(0, 0, 28, 28, 5, back)
    if kind == "close":
        c.stroke(9, 9, 19, 19, 2.2, WHITE)
        c.stroke(19, 9, 9, 19, 2.2, WHITE)
    elif kind == "min":
        c.stroke(8, 18, 20, 18, 2.2, WHITE)
    elif kind == "set":
        c.circle(14, 14, 8, WHITE, hole=4)
        for step in range(6):
            angle = math.radians(step * 60)
            c.stroke(14 + 7 * math.cos(angle), 14 + 7 * math.sin(angle),
                     14 + 10.5 * math.cos(angle), 14 + 10.5 * math.sin(angle), 3, WHITE)
    return c


def bar(fill, width=400, height=14):
    c = Canvas(width, height)
    c.round_rect(0, 0, width, height, height / 2.0, fill)
    return c


def loading():
    """Eight dots round a circle; the darkest one goes round, a frame a step."""
    animation = Gif(48, 48, TEAL, 10)
    for frame in range(8):
        c = Canvas(48, 48)
        for step in range(8):
            angle = math.radians(step * 45)
            age = (frame - step) % 8
            c.circle(24 + 16 * math.cos(angle), 24 + 16 * math.sin(angle), 4,
                     (TEAL[0], TEAL[1], TEAL[2], 255 - age * 26))
        animation.add(c)
    return animation


def combo_field(border, arrow):
    """The closed combo: a white field with a border, and at its right end a
    down arrow behind a thin divider. Drawn with corner='4,4,26,4', so only
    the middle stretches and the arrow keeps its shape."""
    c = Canvas(60, 26)
    c.round_rect(0, 0, 60, 26, 3, border)
    c.round_rect(1, 1, 59, 25, 2, WHITE)
    c.stroke(37.5, 5, 37.5, 21, 1, GREY)
    c.stroke(44, 11, 48.5, 15.5, 2, arrow)
    c.stroke(48.5, 15.5, 53, 11, 2, arrow)
    return c


def scroll_piece(fill, width=8, height=32):
    """A thumb or a track of the pop-up's scroll bar: a pill, drawn with
    corner='0,4,0,4'."""
    c = Canvas(width, height)
    c.round_rect(0, 0, width, height, width / 2.0, fill)
    return c


def warning():
    c = Canvas(48, 48)
    c.circle(24, 24, 22, ORANGE)
    c.stroke(24, 12, 24, 28, 5, WHITE)
    c.circle(24, 35, 3.2, WHITE)
    return c


def tab(fill):
    c = Canvas(100, 36)
    c.round_rect(0, 0, 100, 40, 6, fill)
    return c


# The program's icon: the start button's dial (orange face, teal rim, white
# ticks and needle) on a transparent ground. Each size is drawn on its own
# pixel grid rather than scaled down from the largest, and the strokes keep
# a least width, so the small sizes stay a clear dial rather than a blur;
# at 16 pixels the ticks would only be noise and only the needle stays.
ICON_SIZES = (16, 24, 32, 48, 256)


def program_icon(size):
    c = Canvas(size, size)
    k = size / 160.0
    centre = size / 2.0
    rim = max(78 * k, centre - 0.5)
    c.circle(centre, centre, rim, TEAL)
    c.circle(centre, centre, rim - max(10 * k, 1.6), ORANGE)
    if size >= 24:
        ticks = 9 if size >= 48 else 5
        for step in range(ticks):
            angle = math.radians(210 - step * 240.0 / (ticks - 1))
            c.stroke(centre + 52 * k * math.cos(angle), centre - 52 * k * math.sin(angle),
                     centre + 60 * k * math.cos(angle), centre - 60 * k * math.sin(angle),
                     max(3 * k, 1.2), WHITE)
    needle = math.radians(50)
    length = 40 * k if size >= 24 else 4.6
    c.stroke(centre, centre, centre + length * math.cos(needle), centre - length * math.sin(needle),
             max(5 * k, 1.6), WHITE)
    c.circle(centre, centre, max(7 * k, 1.6), WHITE)
    return c


def icon_image(canvas):
    """One image of an .ico: a PNG at 256 pixels (as the system expects there),
    else a 32-bit DIB, bottom-up, with the colour rows twice as high in the
    header and a 1-bit mask (set where the pixel is fully transparent) for
    the systems that draw without alpha."""
    if canvas.width >= 256:
        return canvas.png()
    w, h = canvas.width, canvas.height
    out = bytearray(struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, 0, 0, 0, 0, 0))
    for row in reversed(canvas.pixels):
        for r, g, b, a in row:
            out += bytes((b, g, r, a))
    stride = (w + 31) // 32 * 4
    for row in reversed(canvas.pixels):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += bits
    return bytes(out)


def icon_file(canvases):
    images = [icon_image(c) for c in canvases]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for canvas, image in zip(canvases, images):
        side = lambda n: 0 if n >= 256 else n
        out += struct.pack("<BBBBHHII", side(canvas.width), side(canvas.height), 0, 0, 1, 32,
                           len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    return bytes(out)


def write_icon(path, png_folder=None):
    canvases = [program_icon(size) for size in ICON_SIZES]
    with open(path, "wb") as f:
        f.write(icon_file(canvases))
    if png_folder:
        os.makedirs(png_folder, exist_ok=True)
        for canvas in canvases:
            name = "icon-%d.png" % canvas.width
            with open(os.path.join(png_folder, name), "wb") as f:
                f.write(canvas.png())


# The focus mark: a line of its own around or inside the control, white on
# the teal surfaces and orange on the light ones, so it reads at a glance on
# each background and is never one of the fills that hover (lighter) and
# press (darker) change.
FOCUS_ON_DARK = WHITE
FOCUS_ON_LIGHT = ORANGE_DARK


def ring_dashes(c, cx, cy, radius, width, color, dashes=24):
    """A dashed circle, as a run of short arcs."""
    span = 2 * math.pi / dashes
    for step in range(dashes):
        a0 = step * span
        a1 = a0 + span * 0.55
        for k in range(4):
            t0 = a0 + (a1 - a0) * k / 4.0
            t1 = a0 + (a1 - a0) * (k + 1) / 4.0
            c.stroke(cx + radius * math.cos(t0), cy - radius * math.sin(t0),
                     cx + radius * math.cos(t1), cy - radius * math.sin(t1), width, color)


def outline(c, x0, y0, x1, y1, radius, width, color):
    """A rounded rectangle's outline, width wide, inside the given box."""
    def inside(px, py):
        def within(a0, b0, a1, b1, r):
            if not (a0 <= px <= a1 and b0 <= py <= b1):
                return False
            qx = min(max(px, a0 + r), a1 - r)
            qy = min(max(py, b0 + r), b1 - r)
            return (px - qx) ** 2 + (py - qy) ** 2 <= r ** 2
        return (within(x0, y0, x1, y1, radius) and
                not within(x0 + width, y0 + width, x1 - width, y1 - width,
                           max(0.0, radius - width)))
    c.shape(inside, color, (x0, y0, x1, y1))


def start_button_focused():
    c = start_button(ORANGE, TEAL_LIGHT)
    ring_dashes(c, 80, 80, 73, 3, FOCUS_ON_DARK)
    return c


def wide_button_focused(fill):
    c = wide_button(fill)
    outline(c, 3, 3, 117, 33, 5.5, 1.6, FOCUS_ON_DARK)
    return c


def caption_icon_focused(kind):
    c = caption_icon(kind, None)
    outline(c, 0.5, 0.5, 27.5, 27.5, 5, 1.6, FOCUS_ON_DARK)
    return c


def combo_field_focused():
    c = combo_field(TEAL, TEAL)
    outline(c, 0, 0, 60, 26, 3, 2, FOCUS_ON_LIGHT)
    return c


def edit_field(border, width):
    """A bandwidth field: white, with a border of its own; drawn with
    corner='3,3,3,3'."""
    c = Canvas(40, 26)
    c.round_rect(0, 0, 40, 26, 3, WHITE)
    outline(c, 0, 0, 40, 26, 3, width, border)
    return c


def focus_art():
    return {
        "start_focused.png": start_button_focused(),
        "button_focused.png": wide_button_focused(TEAL),
        "set_focused.png": caption_icon_focused("set"),
        "combo_focused.png": combo_field_focused(),
        "edit_normal.png": edit_field(TEAL, 1),
        "edit_hot.png": edit_field(TEAL_LIGHT, 1),
        "edit_focused.png": edit_field(FOCUS_ON_LIGHT, 2),
        # The dialog's default button, the one Return presses, in the start
        # action's orange.
        "default_normal.png": wide_button(ORANGE),
        "default_hot.png": wide_button(ORANGE_LIGHT),
        "default_pushed.png": wide_button(ORANGE_DARK),
        "default_focused.png": wide_button_focused(ORANGE),
    }


def main():
    out = os.path.join(sys.argv[1] if len(sys.argv) > 1 else ".", "img")
    os.makedirs(out, exist_ok=True)
    images = {
        "start_normal.png": start_button(ORANGE, TEAL_LIGHT),
        "start_hot.png": start_button(ORANGE_LIGHT, TEAL_LIGHT),
        "start_pushed.png": start_button(ORANGE_DARK, TEAL_DARK),
        "button_normal.png": wide_button(TEAL),
        "button_hot.png": wide_button(TEAL_LIGHT),
        "button_pushed.png": wide_button(TEAL_DARK),
        "button_disabled.png": wide_button(GREY),
        "close_normal.png": caption_icon("close", None),
        "close_hot.png": caption_icon("close", (220, 70, 60, 255)),
        "min_normal.png": caption_icon("min", None),
        "min_hot.png": caption_icon("min", TEAL_LIGHT),
        "set_normal.png": caption_icon("set", None),
        "set_hot.png": caption_icon("set", TEAL_LIGHT),
        "progress_back.png": bar(GREY),
        "progress_fore.png": bar(ORANGE),
        "loading.gif": loading(),
        "warning.png": warning(),
        "combo_normal.png": combo_field(TEAL, TEAL),
        "combo_hot.png": combo_field(TEAL_LIGHT, TEAL_LIGHT),
        "combo_pushed.png": combo_field(TEAL_DARK, TEAL_DARK),
        "scroll_track.png": scroll_piece(TRACK),
        "scroll_thumb.png": scroll_piece(TEAL_LIGHT),
        "scroll_thumb_hot.png": scroll_piece(TEAL),
        "tab_selected.png": tab(WHITE),
        "tab_hot.png": tab(TEAL_LIGHT),
    }
    images.update(focus_art())
    for name, canvas in images.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(canvas.gif() if name.endswith(".gif") else canvas.png())


if __name__ == "__main__":
    if sys.argv[1:2] == ["--icon"]:
        write_icon(sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None)
    else:
        main()
