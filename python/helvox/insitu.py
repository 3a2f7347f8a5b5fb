"""In-situ data to compare the reconstruction with.

ACE level 0 hourly averages: one hour per line in the layout
(I4,2I3,I4,23X,2F11.1): year, month, day, hour, then density (cm^-3) and
velocity (km/s). As when the program reads them, a line that does not fit
the layout is skipped, and so is an hour whose velocity lies outside the
accepted range (100..1500 km/s by default), density included: data gaps
are written as out-of-range numbers.

Truth files (synthetic runs): text, one line per hour, whitespace-separated
columns time, Carrington variable, speed (km/s), density (cm^-3). The time
is a fractional day of year or a date ("2000-06-25T12:00", "2000-06-25
12:00", "2000/06/25 12:00:00"...). A comment line starting with "#" may name
the columns; the names decide which column is which (year, time or doy or
date, carrington, speed, density and common abbreviations), otherwise the
columns are taken in the order above. A day of year needs a year: from a
"year" column, or from the caller.
"""

import datetime
import os
import re

import numpy as np

from . import fixed

ACE_LEVEL0 = fixed.layout(
    [
        ("year", 4, "i", 0),
        ("month", 3, "i", 0),
        ("day", 3, "i", 0),
        ("hour", 4, "i", 0),
        (None, 23, None, 0),
        ("density", 11, "f", 1),
        ("velocity", 11, "f", 1),
    ]
)
VVMIN = 100.0
VVMAX = 1500.0


class InSitu:
    """Hourly in-situ values: time (datetime64), speed and density arrays.

    Attributes: path, name, source ("ACE" or "truth"), time, speed,
    density, carrington (truth files only, else None) and skipped (number
    of lines left out).
    """

    def __init__(self, path, source, time, speed, density, carrington=None, skipped=0):
        self.path = os.fspath(path)
        self.name = os.path.basename(self.path)
        self.source = source
        self.time = np.asarray(time, dtype="datetime64[s]")
        self.speed = np.asarray(speed, dtype=float)
        self.density = np.asarray(density, dtype=float)
        self.carrington = None if carrington is None else np.asarray(carrington, dtype=float)
        self.skipped = skipped

    def __len__(self):
        return len(self.time)


def read_ace_level0(path, vmin=VVMIN, vmax=VVMAX):
    """Reads an ACE level 0 hourly file; see the module text."""
    times, speed, density = [], [], []
    skipped = 0
    with open(path, "r", encoding="ascii", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.strip() == "":
                continue
            try:
                r = fixed.read_fields(line, ACE_LEVEL0)
                t = datetime.datetime(r["year"], r["month"], r["day"]) + datetime.timedelta(
                    hours=r["hour"]
                )
            except (ValueError, OverflowError):
                skipped += 1
                continue
            if not (vmin <= r["velocity"] <= vmax):
                skipped += 1
                continue
            times.append(np.datetime64(t, "s"))
            speed.append(r["velocity"])
            density.append(r["density"])
    return InSitu(path, "ACE", times, speed, density, skipped=skipped)


_DATE = re.compile(
    r"^(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:[T_ ](\d{1,2}):(\d{2})(?::(\d{2}(?:\.\d*)?))?)?$"
)
_CLOCK = re.compile(r"^\d{1,2}:\d{2}(?::\d{2}(?:\.\d*)?)?$")

# Column roles by header name (lower case, without units in brackets).
_ROLES = {
    "year": "year",
    "yr": "year",
    "time": "time",
    "t": "time",
    "doy": "time",
    "day": "time",
    "date": "time",
    "datetime": "time",
    "fdoy": "time",
    "carrington": "carrington",
    "carr": "carrington",
    "xc": "carrington",
    "cr": "carrington",
    "carrington_variable": "carrington",
    "speed": "speed",
    "v": "speed",
    "vel": "speed",
    "velocity": "speed",
    "vr": "speed",
    "density": "density",
    "n": "density",
    "np": "density",
    "dens": "density",
    "rho": "density",
}


def _role(name):
    key = re.sub(r"[\(\[].*?[\)\]]", "", name).strip().lower()
    if key in _ROLES:
        return _ROLES[key]
    for prefix, role in (("carr", "carrington"), ("speed", "speed"), ("vel", "speed"),
                         ("dens", "density"), ("year", "year")):
        if key.startswith(prefix):
            return role
    return None


def _parse_time(text, year):
    m = _DATE.match(text)
    if m:
        y, mo, d = int(m.group(1)), int(m.group(2)), int(m.group(3))
        h = int(m.group(4) or 0)
        mi = int(m.group(5) or 0)
        s = float(m.group(6) or 0)
        return datetime.datetime(y, mo, d) + datetime.timedelta(hours=h, minutes=mi, seconds=s)
    doy = float(text)
    if year is None:
        raise ValueError("a day of year needs a year (a 'year' column or the year argument)")
    return datetime.datetime(int(year), 1, 1) + datetime.timedelta(days=doy - 1.0)


def _merge_clock(tokens):
    # A date followed by its time of day is one value.
    if len(tokens) > 1 and _DATE.match(tokens[0]) and _CLOCK.match(tokens[1]):
        return [tokens[0] + "T" + tokens[1]] + tokens[2:]
    return tokens


def read_truth(path, year=None):
    """Reads a truth file; see the module text.

    YEAR dates the days of year when the file has no year column; a day of
    year past the end of that year runs on into the next.
    """
    names = None
    rows = []
    with open(path, "r", encoding="utf-8", errors="replace") as f:
        for n, line in enumerate(f, start=1):
            s = line.strip()
            if s == "":
                continue
            if s.startswith("#"):
                words = s.lstrip("#").replace(",", " ").split()
                if names is None and rows == [] and words:
                    names = words
                continue
            rows.append((n, _merge_clock(s.replace(",", " ").split())))
    if not rows:
        raise ValueError("%s: no data lines" % path)
    width = len(rows[0][1])
    if names is not None and len(names) == width + 1:
        # "# date time ..." naming the two halves of one date-and-time value.
        names = [names[0]] + names[2:]
    if names is not None and len(names) == width:
        roles = [_role(name) for name in names]
    else:
        roles = ["time", "carrington", "speed", "density"][:width] + [None] * max(0, width - 4)
    for needed in ("time", "speed", "density"):
        if needed not in roles:
            raise ValueError("%s: no %s column (columns %s)" % (path, needed, names))
    col = {role: roles.index(role) for role in set(roles) if role is not None}
    times, speed, density, carrington = [], [], [], []
    previous = None
    for n, tokens in rows:
        if len(tokens) != width:
            raise ValueError("%s line %d: %d columns, expected %d" % (path, n, len(tokens), width))
        try:
            if "year" in col:
                y = float(tokens[col["year"]])
            else:
                y = year
                if year is not None and not _DATE.match(tokens[col["time"]]):
                    # Days of year that start again at 1 have passed New Year.
                    doy = float(tokens[col["time"]])
                    if previous is not None and doy < previous - 180.0:
                        year += 1
                        y = year
                    previous = doy
            times.append(np.datetime64(_parse_time(tokens[col["time"]], y), "s"))
            speed.append(float(tokens[col["speed"]]))
            density.append(float(tokens[col["density"]]))
            if "carrington" in col:
                carrington.append(float(tokens[col["carrington"]]))
        except ValueError as e:
            raise ValueError("%s line %d: %s" % (path, n, e)) from None
    return InSitu(path, "truth", times, speed, density, carrington if "carrington" in col else None)
