#!/usr/bin/env python3
"""Checks the layering of the libraries under src/ from their includes.

Each folder under src/ is one library, and a library may include only the
headers of its own folder and of the folders below it in the order
    util < console < time < orbits < maps < tomography < readers < output < bfield < driver
Its link list in src/<folder>/CMakeLists.txt (target_link_libraries of
helvox_<folder>) must name exactly the project libraries its sources include,
so that the link lists state the real dependencies and nothing else.

Exit status 0 when both hold, 1 with one line per fault otherwise.
"""

import os
import re
import sys

ORDER = ["util", "console", "time", "orbits", "maps", "tomography", "readers", "output",
         "bfield", "driver"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)
LINK = re.compile(r"target_link_libraries\s*\(\s*helvox_(\w+)\s+(?:PUBLIC|PRIVATE|INTERFACE)\s+([^)]*)\)",
                  re.S)


def includes(folder_path):
    """Project folders whose headers the sources of one folder include."""
    used = {}
    for name in sorted(os.listdir(folder_path)):
        if not name.endswith((".cpp", ".h")):
            continue
        with open(os.path.join(folder_path, name), encoding="utf-8") as f:
            for target in INCLUDE.findall(f.read()):
                used.setdefault(target, name)
    return used


def linked(cmake_text, folder):
    """Project libraries named in the folder's link lists."""
    out = set()
    for lib, items in LINK.findall(cmake_text):
        if lib != folder:
            continue
        out.update(m for m in re.findall(r"\bhelvox_(\w+)", items))
    return out


def check(src):
    faults = []
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in ORDER:
            faults.append(f"src/{folder}: a folder outside the layer order; add it to ORDER in "
                          f"scripts/check-layers.py")
            continue
        level = ORDER.index(folder)
        used = includes(path)
        for target, first in sorted(used.items()):
            if target not in ORDER:
                continue
            if ORDER.index(target) > level:
                faults.append(f"src/{folder}/{first}: includes {target}/, a layer above {folder}")
        with open(os.path.join(path, "CMakeLists.txt"), encoding="utf-8") as f:
            links = linked(f.read(), folder)
        needed = {t for t in used if t in ORDER and t != folder}
        for extra in sorted(links - needed):
            faults.append(f"src/{folder}/CMakeLists.txt: links helvox_{extra}, which no source "
                          f"of {folder} includes")
        for missing in sorted(needed - links):
            faults.append(f"src/{folder}/CMakeLists.txt: does not link helvox_{missing}, which "
                          f"{used[missing]} includes")
    return faults


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "src")
    faults = check(src)
    for f in faults:
        print(f"check-layers: {f}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
