#!/usr/bin/env python3
"""Writes the front-end scenes and the shared UI templates.

This script is the source of truth for assets/templates/ui/*.json and the front-end scenes it
lists; a test runs it with --check and fails when a committed file differs from what it writes.

    python3 tools/frontend/make_scenes.py          # write the files
    python3 tools/frontend/make_scenes.py --check  # exit 1 naming the files that differ
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import style  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def outputs():
    files = {}
    for name, doc in style.template_files().items():
        files["assets/templates/ui/" + name] = doc
    try:
        import scenes
    except ImportError:
        scenes = None
    if scenes:
        for name, doc in scenes.scene_files().items():
            files["assets/scenes/" + name] = doc
        import theatre
        for name, doc in theatre.scene_files().items():
            files["assets/scenes/" + name] = doc
    return files


def render(doc):
    return json.dumps(doc, indent=1, ensure_ascii=False) + "\n"


def main(argv):
    check = "--check" in argv
    bad = []
    for rel, doc in sorted(outputs().items()):
        path = os.path.join(ROOT, rel)
        want = render(doc)
        if check:
            try:
                with open(path, encoding="utf-8") as f:
                    have = f.read()
            except OSError:
                have = None
            if have != want:
                bad.append(rel)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(want)
    if bad:
        print("out of date with tools/frontend/make_scenes.py: " + ", ".join(bad))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
