"""Where a generator puts its files: written, or with --check compared with what is on disk.

    out = Output(assets_dir, "tools/x/make_x.py")
    out.write_json("templates/a.json", doc)
    out.finish()   # with --check: lists what differs and exits 1 if anything does
"""
import json
import os
import struct
import sys
import zlib


class Output:
    def __init__(self, root, script, shown_root="assets"):
        self.root = root                  # the folder the relative paths start from
        self.script = script              # named in the message for a stale file
        self.shown_root = shown_root      # how that folder is named in messages
        self.check = "--check" in sys.argv[1:]
        self.stale = []
        self.written = set()              # normalised full paths, for "not generated" checks

    def write_bytes(self, rel, data):
        full = os.path.join(self.root, rel)
        self.written.add(os.path.normpath(full))
        if self.check:
            try:
                with open(full, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                self.stale.append(rel)
            return
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)

    def write_json(self, rel, doc):
        self.write_bytes(rel, (json.dumps(doc, indent=1) + "\n").encode())

    def write_png(self, rel, w, h, rgba_rows):
        self.write_bytes(rel, png(w, h, rgba_rows))

    def finish(self):
        if not self.check:
            return
        for rel in self.stale:
            print(f"out of date: {self.shown_root}/{rel} (run python3 {self.script})")
        sys.exit(1 if self.stale else 0)


def png(w, h, rgba_rows):
    """An 8-bit RGBA PNG from h rows of w*4 bytes each (no filter bytes)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = bytearray()
    for y in range(h):
        raw.append(0)
        raw += rgba_rows[y * w * 4:(y + 1) * w * 4]
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
