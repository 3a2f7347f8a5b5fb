"""Compares two folders of products file by file.

Every file must be present in both folders. Files that are byte-identical
pass at once; for the others the texts are split into tokens and compared
token by token: words must be equal (clock stamps of the time a file was
written excepted) and numbers equal within a relative
tolerance (or an absolute one near zero). The largest difference is named
with its file, line and both values, so that a change of evaluation order
shows as a difference in the last digits and a change of results as a
failure.

    python3 -m helvox.compare BEFORE AFTER [--rtol 1e-6] [--atol 0]

Exit status 0 when every file agrees within the tolerances, 1 otherwise.
"""

from __future__ import annotations

import argparse
import math
import os
import re
import sys
from dataclasses import dataclass, field

_CHUNK = 1 << 22
_NUMBER = re.compile(rb"^[-+]?(\d+\.?\d*|\.\d+)([eEdD][-+]?\d+)?$")
# The clock stamps a product carries ("created on 13-DEC-2026 09:03:12.00"):
# two runs of the same reconstruction differ there and nowhere else.
_STAMP = re.compile(rb"^(\d{2}-[A-Z]{3}-\d{4}|\d{4}/\d{2}/\d{2}|\d{2}:\d{2}:\d{2}(\.\d+)?)$")


@dataclass
class Largest:
    """The largest relative difference seen so far and where it is."""

    rel: float = 0.0
    where: str = ""


@dataclass
class Result:
    identical: list[str] = field(default_factory=list)
    stamps_only: list[str] = field(default_factory=list)
    within: list[str] = field(default_factory=list)
    failed: list[str] = field(default_factory=list)
    largest: Largest = field(default_factory=Largest)


def _same_bytes(a: str, b: str) -> bool:
    if os.path.getsize(a) != os.path.getsize(b):
        return False
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            ca, cb = fa.read(_CHUNK), fb.read(_CHUNK)
            if ca != cb:
                return False
            if not ca:
                return True


def _number(token: bytes) -> float | None:
    if not _NUMBER.match(token):
        return None
    return float(token.replace(b"d", b"e").replace(b"D", b"e"))


def _compare_text(a: str, b: str, name: str, rtol: float, atol: float,
                  largest: Largest, numbers: list[int]) -> str | None:
    """None when the files agree within the tolerances, else why not.
    NUMBERS[0] counts the numbers that differ at all."""
    with open(a, "rb") as fa, open(b, "rb") as fb:
        la, lb = fa.read().split(b"\n"), fb.read().split(b"\n")
    if len(la) != len(lb):
        return f"{name}: {len(la)} lines against {len(lb)}"
    for n, (x, y) in enumerate(zip(la, lb), start=1):
        if x == y:
            continue
        tx, ty = x.split(), y.split()
        if len(tx) != len(ty):
            return f"{name}:{n}: different number of items"
        for u, v in zip(tx, ty):
            if u == v or (_STAMP.match(u) and _STAMP.match(v)):
                continue
            fu, fv = _number(u), _number(v)
            if fu is None or fv is None:
                return f"{name}:{n}: {u.decode(errors='replace')!r} against " \
                       f"{v.decode(errors='replace')!r}"
            if math.isnan(fu) and math.isnan(fv):
                continue
            numbers[0] += 1
            diff = abs(fu - fv)
            scale = max(abs(fu), abs(fv))
            rel = diff / scale if scale > 0 else 0.0
            if rel > largest.rel:
                largest.rel = rel
                largest.where = f"{name}:{n}: {fu!r} against {fv!r}"
            if diff > atol and rel > rtol:
                return f"{name}:{n}: {fu!r} against {fv!r} (relative {rel:.3g})"
    return None


def compare(before: str, after: str, rtol: float = 0.0, atol: float = 0.0) -> tuple[Result, list[str]]:
    """Compares every file of the two folders; returns the result and the problems."""
    problems: list[str] = []
    result = Result()

    def names(root: str) -> set[str]:
        out = set()
        for d, _, files in os.walk(root):
            for f in files:
                out.add(os.path.relpath(os.path.join(d, f), root))
        return out

    na, nb = names(before), names(after)
    for only in sorted(na - nb):
        problems.append(f"{only}: only in {before}")
    for only in sorted(nb - na):
        problems.append(f"{only}: only in {after}")
    for name in sorted(na & nb):
        a, b = os.path.join(before, name), os.path.join(after, name)
        if _same_bytes(a, b):
            result.identical.append(name)
            continue
        numbers = [0]
        why = _compare_text(a, b, name, rtol, atol, result.largest, numbers)
        if why is None and numbers[0] == 0:
            result.stamps_only.append(name)
        elif why is None:
            result.within.append(name)
        else:
            result.failed.append(name)
            problems.append(why)
    return result, problems


def main(argv: list[str] | None = None) -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("before")
    ap.add_argument("after")
    ap.add_argument("--rtol", type=float, default=0.0,
                    help="relative tolerance of numbers in files that differ (default 0)")
    ap.add_argument("--atol", type=float, default=0.0,
                    help="absolute tolerance of numbers in files that differ (default 0)")
    args = ap.parse_args(argv)
    result, problems = compare(args.before, args.after, args.rtol, args.atol)
    total = (len(result.identical) + len(result.stamps_only) + len(result.within)
             + len(result.failed))
    print(f"{total} files compared: {len(result.identical)} byte-identical, "
          f"{len(result.stamps_only)} identical but for their clock stamps, "
          f"{len(result.within)} within rtol {args.rtol:g} / atol {args.atol:g}, "
          f"{len(result.failed)} different")
    if result.largest.where:
        print(f"largest relative difference {result.largest.rel:.3g} at {result.largest.where}")
    for p in problems:
        print(p)
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(main())
