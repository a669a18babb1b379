#!/usr/bin/env python3
"""Cases for scripts/check-artwork-margins: small image folders, each with one way for
artwork to reach its canvas edge (or none), and what the check must say about them.

The PNG files are written here, with every row filter the format has, so a decoding
fault shows as a wrong verdict on a drawing that is known to fit."""

from __future__ import annotations

import struct
import subprocess
import sys
import tempfile
import unittest
import zlib
from pathlib import Path

CHECK = Path(__file__).resolve().parents[2] / "scripts" / "check-artwork-margins"

WIDTH, HEIGHT = 40, 20


def chunk(kind: bytes, body: bytes) -> bytes:
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def filtered(kind: int, row: bytes, previous: bytes, pixel_bytes: int) -> bytes:
    out = bytearray([kind])
    for i, value in enumerate(row):
        left = row[i - pixel_bytes] if i >= pixel_bytes else 0
        up = previous[i]
        up_left = previous[i - pixel_bytes] if i >= pixel_bytes else 0
        if kind == 0:
            predictor = 0
        elif kind == 1:
            predictor = left
        elif kind == 2:
            predictor = up
        elif kind == 3:
            predictor = (left + up) // 2
        else:
            p = left + up - up_left
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
            predictor = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
        out.append((value - predictor) & 0xFF)
    return bytes(out)


def png(samples, colour: int = 6, depth: int = 8, interlace: int = 0,
        width: int = WIDTH, height: int = HEIGHT) -> bytes:
    """A PNG whose pixel (x, y) holds the samples samples(x, y) gives; row y is stored with
    filter y % 5 so every filter is read back."""
    pixel_bytes = len(samples(0, 0)) * depth // 8
    rows, previous = [], bytes(width * pixel_bytes)
    for y in range(height):
        row = b"".join(
            b"".join(value.to_bytes(depth // 8, "big") for value in samples(x, y))
            for x in range(width))
        rows.append(filtered(y % 5, row, previous, pixel_bytes))
        previous = row
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


def on_canvas(opacity) -> bytes:
    """White artwork on a transparent canvas: opacity(x, y) gives each pixel's alpha."""
    return png(lambda x, y: (255, 255, 255, opacity(x, y)))


def inside(left: int, top: int, right: int, bottom: int, alpha: int = 255):
    return lambda x, y: alpha if left <= x <= right and top <= y <= bottom else 0


def textured(x: int, y: int) -> int:
    """Opacities that change from pixel to pixel inside a 2 px transparent border: each
    row filter then predicts from neighbours that differ, so a misread filter spills
    opacity into the border."""
    inner = 2 <= x <= WIDTH - 3 and 2 <= y <= HEIGHT - 3
    return (x * 37 + y * 91) % 255 + 1 if inner else 0


OPAQUE_PICTURE = png(lambda x, y: (20, 20, 26, 255))

# name, {file under the images folder: bytes}, exit status, texts the output must hold,
# texts it must not hold
CASES = [
    ("a drawing inside its canvas passes, whatever the row filters",
     {"games/tide/logo.png": on_canvas(inside(2, 2, WIDTH - 3, HEIGHT - 3)),
      "games/tide/icon.png": on_canvas(textured)},
     0, ["every image keeps a 2 px transparent margin (2 checked)"], []),
    ("a title wider than its canvas is named with the two side edges it is cut at",
     {"games/sky/logo.png": on_canvas(lambda x, y: 255 if 6 <= y <= 13 and x % 4 != 3 else 0)},
     1, ["games/sky/logo.png: artwork reaches the left (rows 6-13) and the right (rows 6-13) edge"],
     ["top", "bottom"]),
    ("a shape ending one pixel short of the edge touches it",
     {"img/icon.png": on_canvas(inside(5, 5, 30, HEIGHT - 2))},
     1, ["img/icon.png: artwork reaches the bottom (columns 5-30) edge"], ["top", "left", "right"]),
    ("a faint anti-aliased fringe on the edge counts as artwork",
     {"img/mark.png": on_canvas(lambda x, y: 1 if (x, y) == (WIDTH - 1, 9) else 0)},
     1, ["img/mark.png: artwork reaches the right (rows 9-9) edge"], []),
    ("the login background runs edge to edge on purpose",
     {"img/login_bg.png": OPAQUE_PICTURE, "img/logo.png": on_canvas(inside(4, 4, 20, 10))},
     0, ["(1 checked)"], []),
    ("any other picture painted edge to edge is refused until it is named full-bleed",
     {"games/tide/art.png": OPAQUE_PICTURE},
     1, ["games/tide/art.png: artwork reaches the top (columns 0-39) and the bottom (columns 0-39) "
         "and the left (rows 0-19) and the right (rows 0-19) edge", "FULL_BLEED"], []),
    ("an image without an alpha channel is opaque up to its edges",
     {"img/flat.png": png(lambda x, y: (9, 9, 9), colour=2)},
     1, ["img/flat.png: artwork reaches the top"], []),
    ("grey artwork with its own alpha is read like colour artwork",
     {"img/fits.png": png(lambda x, y: (200, inside(3, 3, 30, 15)(x, y)), colour=4),
      "img/cut.png": png(lambda x, y: (200, 255 if y == 0 else 0), colour=4)},
     1, ["img/cut.png: artwork reaches the top (columns 0-39)"], ["fits.png"]),
    ("a 16-bit alpha whose high byte is zero is still not transparent",
     {"img/deep.png": png(lambda x, y: (65535, 65535, 65535, 1 if (x, y) == (0, 0) else 0),
                          depth=16)},
     1, ["img/deep.png: artwork reaches the top (columns 0-0) and the left (rows 0-0) edge"], []),
    ("a file that is not a PNG is refused as unreadable, never passed",
     {"img/broken.png": b"<svg/>", "img/logo.png": on_canvas(inside(4, 4, 20, 10))},
     2, ["img/broken.png: unreadable PNG: not a PNG file"], []),
    ("an interlaced PNG is refused rather than guessed at",
     {"img/woven.png": png(lambda x, y: (0, 0, 0, 0), interlace=1)},
     2, ["img/woven.png: unreadable PNG: unsupported layout (colour type 6, depth 8, interlace 1)"],
     []),
]


def run_check(*folders: Path) -> subprocess.CompletedProcess:
    return subprocess.run([sys.executable, str(CHECK), *map(str, folders)],
                          capture_output=True, text=True, check=False)


def write_files(root: Path, files: dict[str, bytes]) -> None:
    for relative, data in files.items():
        path = root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)


class CheckArtworkMarginsCases(unittest.TestCase):
    def test_cases(self):
        for name, files, status, present, absent in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                write_files(Path(folder), files)
                run = run_check(Path(folder))
                self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                for text in present:
                    self.assertIn(text, run.stdout)
                for text in absent:
                    self.assertNotIn(text, run.stdout)

    def test_every_folder_given_is_checked(self):
        # render-assets checks the rendered images and, in a second folder, PNGs of the
        # SVGs it copies: a cut image in the second folder must fail the run as well.
        with tempfile.TemporaryDirectory() as rendered, tempfile.TemporaryDirectory() as drawn:
            write_files(Path(rendered), {"img/logo.png": on_canvas(inside(4, 4, 20, 10))})
            write_files(Path(drawn), {"games/ember/wordmark.png": on_canvas(inside(0, 4, 20, 10))})
            run = run_check(Path(rendered), Path(drawn))
            self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
            self.assertIn("games/ember/wordmark.png: artwork reaches the left (rows 4-10) edge",
                          run.stdout)

    def test_a_missing_folder_is_a_usage_error(self):
        with tempfile.TemporaryDirectory() as folder:
            run = run_check(Path(folder) / "absent")
            self.assertEqual(run.returncode, 2)
            self.assertIn("is not a folder", run.stderr)


if __name__ == "__main__":
    unittest.main()
