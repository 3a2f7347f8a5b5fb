"""Parameter files: the reconstruction sampled along the path of a body.

Each file holds one line "; NAME created on DATE", for the series sampled
from the run-long 3D arrays a column line ";Year DOY   Hour Height    Lat
Long   Density  Velocity", and then one record per time step in the layout
(I5,I4,3F7.3,3F9.3): year, day of year, hour, heliocentric distance (AU),
heliographic latitude and longitude (degrees), density (cm^-3) and velocity
(km/s); -9999.999 marks a missing density or velocity (read as NaN here).

The file name is the body's code, "_" and the true Carrington variable of
the start of the reconstructed rotation (e.g. Ea_1964.600): codes of the
series from the maps with holes ("Ea" for the Earth), from the filled maps
("e3") and from the 3D arrays ("E3").
"""

import datetime
import os
import re

import numpy as np

from . import fixed

MISSING = -9999.999
COLUMN_LINE = ";Year DOY   Hour Height    Lat     Long   Density  Velocity"
RECORD = fixed.layout(
    [
        ("year", 5, "i", 0),
        ("doy", 4, "i", 0),
        ("hour", 7, "f", 3),
        ("distance", 7, "f", 3),
        ("latitude", 7, "f", 3),
        ("longitude", 9, "f", 3),
        ("density", 9, "f", 3),
        ("velocity", 9, "f", 3),
    ]
)
RECORD_WIDTH = RECORD[-1][2]
DTYPE = np.dtype(
    [
        ("year", "i4"),
        ("doy", "i4"),
        ("hour", "f8"),
        ("distance", "f8"),
        ("latitude", "f8"),
        ("longitude", "f8"),
        ("density", "f8"),
        ("velocity", "f8"),
    ]
)

BODIES = (
    "Mercury",
    "Venus",
    "Earth",
    "Mars",
    "Jupiter",
    "Saturn",
    "Uranus",
    "Neptune",
    "Pluto",
    "Ulysses",
    "Helios 1",
    "Helios 2",
    "STEREO A",
    "STEREO B",
    "MESSENGER",
)
# Code strings of the three series kinds, two characters per body.
CODES = {
    "holes": "MeVeEaMaJuSaUrNePlUlH1H2SaSbMS",
    "filled": "m1v2e3m4j5s6u7n8p9uyhahbs1s2mx",
    "3d": "MEVEE3MAJUSAURNEPLULH1H2SASBMX",
}
EARTH_CODES = {"holes": "Ea", "filled": "e3", "3d": "E3"}
NAME_PATTERN = re.compile(r"^(?P<code>[A-Za-z0-9]{2})_(?P<time>\d{1,4}\.\d{3})\s*$")


def body_of(code, kind):
    """Name of the body of CODE in the code string of KIND, or None.

    "Sa" and "SA" name both Saturn and STEREO A; the run never makes a Saturn
    series, so they are taken as STEREO A.
    """
    codes = CODES[kind]
    found = [BODIES[k // 2] for k in range(0, len(codes), 2) if codes[k : k + 2] == code]
    if not found:
        return None
    return found[-1]


def parse_name(name):
    """(code, true Carrington variable) of a parameter file name, or None."""
    m = NAME_PATTERN.match(os.path.basename(name))
    if not m:
        return None
    return m.group("code"), float(m.group("time"))


class ParameterSeries:
    """One parameter file.

    Attributes:
      path, name, created (line 1 after "; ").
      source: "3d" for the series sampled from the 3D arrays (the file has
        the column line), otherwise "maps" (sampled from the source-surface
        maps through the outflow model).
      kind: "holes" (from the maps with holes), "filled" (from the filled
        maps; codes beginning with a small letter) or "3d".
      code, body: the body code from the file name and its body, when the
        name has the program's form.
      records: structured array with the columns year, doy, hour, distance,
        latitude, longitude, density, velocity (NaN where missing).
      day: day of year with fraction (doy + hour/24).
      time: numpy datetime64 of each step.
    """

    def __init__(self, path):
        self.path = os.fspath(path)
        self.name = os.path.basename(self.path)
        with open(self.path, "r", encoding="ascii", errors="replace") as f:
            lines = f.read().splitlines()
        if not lines or not lines[0].startswith("; "):
            raise ValueError("%s line 1: not a parameter file (no '; ' first line)" % self.path)
        self.created = lines[0][2:]
        k = 1
        self.source = "maps"
        if len(lines) > 1 and lines[1].startswith(";"):
            if lines[1].rstrip() != COLUMN_LINE:
                raise ValueError("%s line 2: unexpected comment %r" % (self.path, lines[1]))
            self.source = "3d"
            k = 2
        rows = []
        for n, line in enumerate(lines[k:], start=k + 1):
            if line.strip() == "":
                continue
            # A cut record would read its missing fields as 0: refuse it.
            if len(line.rstrip()) != RECORD_WIDTH:
                raise ValueError(
                    "%s line %d: record of %d characters, expected %d: %r"
                    % (self.path, n, len(line.rstrip()), RECORD_WIDTH, line)
                )
            try:
                rec = fixed.read_fields(line, RECORD)
            except ValueError:
                raise ValueError("%s line %d: not a record: %r" % (self.path, n, line)) from None
            rows.append(tuple(rec[name] for name in DTYPE.names))
        self.records = np.array(rows, dtype=DTYPE)
        for col in ("density", "velocity"):
            v = self.records[col]
            v[v <= MISSING] = np.nan
        self.day = self.records["doy"] + self.records["hour"] / 24.0
        self.time = np.array(
            [
                np.datetime64(
                    datetime.datetime(int(y), 1, 1)
                    + datetime.timedelta(days=int(d) - 1, hours=float(h)),
                    "s",
                )
                for y, d, h in zip(self.records["year"], self.records["doy"], self.records["hour"])
            ],
            dtype="datetime64[s]",
        )
        parsed = parse_name(self.name)
        self.code = parsed[0] if parsed else None
        self.carrington = parsed[1] if parsed else None
        # Codes of the filled series begin with a small letter.
        if self.source == "3d":
            self.kind = "3d"
        else:
            self.kind = "filled" if self.code and self.code[0].islower() else "holes"
        self.body = body_of(self.code, self.kind) if self.code else None

    def __len__(self):
        return len(self.records)


def read_parameter_file(path):
    """Reads a parameter file; see ParameterSeries."""
    return ParameterSeries(path)


# Units of the columns of read_series.
SERIES_UNITS = {
    "distance": "AU",
    "latitude": "deg",
    "longitude": "deg",
    "density": "cm-3",
    "speed": "km/s",
}


def read_series(path):
    """A parameter file as a pandas DataFrame indexed by UTC time.

    Columns: distance (heliocentric, AU), latitude and longitude
    (heliographic, degrees), density (cm^-3) and speed (km/s), missing
    values NaN. df.attrs holds "units" (column -> unit), "body", "code",
    "kind" ("holes", "filled" or "3d"), "carrington" (the true Carrington
    variable of the start of the reconstructed rotation), "created" and
    "file". A file that is not a parameter file raises ValueError naming
    it and the line.
    """
    import pandas as pd

    s = ParameterSeries(path)
    index = pd.DatetimeIndex(pd.to_datetime(s.time, utc=True), name="time")
    r = s.records
    df = pd.DataFrame(
        {
            "distance": r["distance"],
            "latitude": r["latitude"],
            "longitude": r["longitude"],
            "density": r["density"],
            "speed": r["velocity"],
        },
        index=index,
    )
    df.attrs.update(
        units=dict(SERIES_UNITS),
        body=s.body,
        code=s.code,
        kind=s.kind,
        carrington=s.carrington,
        created=s.created,
        file=s.name,
    )
    return df


def write_csv(df, path):
    """Writes the DataFrame of read_series to PATH as CSV: a "time" column
    (ISO 8601, UTC) and one column per quantity, its unit in brackets."""
    out = df.rename(columns={c: "%s [%s]" % (c, u) for c, u in df.attrs["units"].items()})
    out.to_csv(path, date_format="%Y-%m-%dT%H:%M:%SZ", float_format="%.3f", na_rep="")
    return path
