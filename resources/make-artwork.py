#!/usr/bin/env python3
"""Draws Quillbeam's artwork (logo, about icon, program icons) as PNG files.

Pure Python so it runs anywhere: a quill feather crossing a beam of light, drawn from signed
distance functions with 4x4 supersampling. Run it from this folder to remake the images.
"""
import math
import struct
import zlib


def png_bytes(width, height, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def over(dst, src, alpha):
    return mix(dst, src, alpha)


def rotate(x, y, angle):
    c, s = math.cos(angle), math.sin(angle)
    return x * c + y * s, -x * s + y * c


def feather_sdf(x, y):
    """Distance to a feather: a pointed leaf along the x axis from -1 to 1 (negative inside)."""
    half_width = 0.28 * math.sin(math.pi * min(max((x + 1) / 2, 0), 1)) ** 0.8
    if x < -1 or x > 1:
        return min(math.hypot(x + 1, y), math.hypot(x - 1, y))
    return abs(y) - half_width


def scene(u, v, size_hint):
    """Colour (r, g, b, a) at normalised coordinates u, v in [0, 1]."""
    cx, cy = u * 2 - 1, v * 2 - 1
    # Rounded panel with a dusk gradient.
    corner = 0.32
    qx, qy = max(abs(cx) - (1 - corner), 0), max(abs(cy) - (1 - corner), 0)
    panel = math.hypot(qx, qy) - corner
    if panel > 0:
        return (0, 0, 0, 0)
    colour = mix((48, 62, 140), (120, 70, 160), v)
    # The beam: a soft diagonal band of warm light.
    d = abs((cx + cy * 0.55) - 0.15)
    glow = max(0.0, 1 - d / 0.45) ** 2
    colour = over(colour, (255, 214, 120), glow * 0.75)
    # The quill, tilted up to the right.
    fx, fy = rotate(cx + 0.05, cy - 0.05, math.radians(-40))
    fx /= 0.85
    inside = feather_sdf(fx, fy)
    edge = 1.5 / size_hint
    if inside < edge:
        shade = 0.85 + 0.15 * (fy > 0)
        colour = over(colour, (250 * shade, 248 * shade, 240 * shade), min(1, (edge - inside) / edge))
    # The shaft, darker, through the feather and out as the nib.
    if -1.25 < fx < 0.95 and abs(fy) < 0.025 + edge:
        colour = over(colour, (90, 70, 60), 0.9)
    alpha = min(1.0, -panel * size_hint / 2)
    return colour[:3] + (255 * alpha,)


def render(width, height, path):
    pixels = []
    size_hint = min(width, height)
    for y in range(height):
        for x in range(width):
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(4):
                for sx in range(4):
                    r, g, b, a = scene((x + (sx + 0.5) / 4) / width, (y + (sy + 0.5) / 4) / height, size_hint)
                    total[0] += r * a
                    total[1] += g * a
                    total[2] += b * a
                    total[3] += a
            a = total[3] / 16
            if total[3] > 0:
                rgb = [int(round(c / total[3])) for c in total[:3]]
            else:
                rgb = [0, 0, 0]
            pixels += [max(0, min(255, c)) for c in rgb] + [int(round(a))]
    with open(path, "wb") as out:
        out.write(png_bytes(width, height, pixels))


if __name__ == "__main__":
    render(180, 185, "logo.png")
    render(33, 33, "about-icon.png")
    render(32, 32, "quillbeam-32.png")
    render(16, 16, "quillbeam-16.png")
    render(128, 128, "quillbeam-128.png")
