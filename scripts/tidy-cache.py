"""Which sources clang-tidy must look at again, and remembering the clean ones.

A source is clean for good once clang-tidy, with the same version and the
same .clang-tidy, found nothing in exactly the same preprocessed text (the
source and every header it includes, project and system) compiled with the
same flags. The key of that is kept as an empty file in the cache folder
(HELVOX_TIDY_CACHE, default ~/.cache/helvox-tidy), so a later check of
unchanged sources, also in another clone, is immediate.

    tidy-cache.py pending BUILD_DIR FILE...   prints the files to check
    tidy-cache.py clean BUILD_DIR FILE...     records the files as clean
"""

import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def cache_dir():
    default = os.path.join(os.path.expanduser("~"), ".cache", "helvox-tidy")
    return os.environ.get("HELVOX_TIDY_CACHE", default)


def tool_identity():
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True,
                             check=True).stdout
    with open(os.path.join(ROOT, ".clang-tidy"), "rb") as f:
        config = f.read()
    return version.encode() + b"\0" + config


def commands(build_dir):
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        return {os.path.realpath(e["file"]): e for e in json.load(f)}


def key(identity, entry):
    """The cache key of one source; None when it cannot be preprocessed."""
    args = shlex.split(entry["command"])
    pre = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a == "-c":
            continue
        pre.append(a)
    # Without line markers the text does not depend on where the clone is.
    result = subprocess.run(pre + ["-E", "-P"], cwd=entry["directory"], capture_output=True)
    if result.returncode != 0:
        return None
    h = hashlib.sha256(identity)
    for a in pre:
        h.update(a.replace(ROOT, ".").encode() + b"\0")
    h.update(result.stdout.replace(ROOT.encode(), b"."))
    return h.hexdigest()


def keys(build_dir, files):
    table = commands(build_dir)
    identity = tool_identity()
    entries = [table.get(os.path.realpath(f)) for f in files]
    jobs = int(os.environ.get("HELVOX_JOBS", "2"))
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        found = list(pool.map(lambda e: key(identity, e) if e else None, entries))
    return dict(zip(files, found))


def main(argv):
    if len(argv) < 3 or argv[0] not in ("pending", "clean"):
        print(__doc__, file=sys.stderr)
        return 2
    what, build_dir, files = argv[0], argv[1], argv[2:]
    folder = cache_dir()
    os.makedirs(folder, exist_ok=True)
    for f, k in keys(build_dir, files).items():
        marker = os.path.join(folder, k) if k else None
        if what == "pending":
            if not marker or not os.path.exists(marker):
                print(f)
        elif marker:
            open(marker, "w").close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
