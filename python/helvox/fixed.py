"""Fixed-column fields as helvox writes and reads them.

A record field takes exactly its columns. Blanks inside a numeric field are
ignored and an empty numeric field reads as 0, as the program itself reads
its input; an Fw.d field written without a decimal point carries d implied
decimals. A field filled with '*' held a number too wide for it: it reads as
NaN, since its value is lost.
"""

import math
import re

_EXPONENT = re.compile(r"[EeDd]")


def column(line, first, last):
    """Columns FIRST..LAST (1-based, inclusive) of LINE, blank-padded."""
    text = line[first - 1 : last]
    return text + " " * (last - first + 1 - len(text))


def read_int(text):
    """An Iw field. Raises ValueError when it holds no integer."""
    digits = text.replace(" ", "")
    if digits == "":
        return 0
    if set(digits) == {"*"}:
        raise ValueError("integer field overflowed: %r" % text)
    return int(digits)


def read_real(text, decimals=0):
    """An Fw.d (or Ew.d) field with D decimals implied when no point is written.

    Raises ValueError when the field holds no number.
    """
    digits = text.replace(" ", "")
    if digits == "":
        return 0.0
    if set(digits) == {"*"}:
        return math.nan
    if "." not in digits and decimals and not _EXPONENT.search(digits):
        return int(digits) / 10.0**decimals
    return float(digits.replace("D", "E").replace("d", "e"))


def read_fields(line, fields):
    """Reads LINE with FIELDS, a sequence of (name, first, last, kind, decimals).

    KIND is "i" (integer), "f" (real) or "a" (text, trailing blanks dropped).
    Returns a dict; raises ValueError when a numeric field holds no number.
    """
    out = {}
    for name, first, last, kind, decimals in fields:
        text = column(line, first, last)
        if kind == "i":
            out[name] = read_int(text)
        elif kind == "f":
            out[name] = read_real(text, decimals)
        else:
            out[name] = text.rstrip()
    return out


def layout(columns):
    """Column table from a list of (name, width, kind, decimals), names None for skips."""
    fields = []
    col = 1
    for name, width, kind, decimals in columns:
        if name is not None:
            fields.append((name, col, col + width - 1, kind, decimals))
        col += width
    return tuple(fields)
