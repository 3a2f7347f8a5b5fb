"""Good-source files and model-comparison files.

Good-source files are the observation lists of the run written back in the
text form in which they were read, with the values of the observations the
reconstruction rejected overwritten by a marker. Their names are those of
the input file with the second character replaced by "v" (velocity list),
"g" (g-level list) or "e" (one list for both), e.g. nvgoya.2000. The record
layout is that of the station:

  Nagoya (A9,3I2,F6.2,F5.2,I4,I5,I4,3I5,I4,F8.5), 66 characters;
  Ooty (2X,3I2,F8.3,2X,A8,1X,2(1X,6I3),F7.2,F7.3,I6,F6.1,2F7.3), 105;
  an in-situ hour (A9,3I2,F6.2,28X,I5,4X,F8.5), its velocity and density
  in the columns of a Nagoya velocity and g-value;
  other lists 115 characters, of which only the velocity marker columns
  23-31 are known.

Markers of a rejected observation: Nagoya velocity -999 in columns 50-54,
g-level 0.0 in columns 59-66 (-0.99999 for in-situ hours of the combined
list); Ooty velocity -9999 in columns 81-85, g-level -99.999 in columns
99-105; other lists velocity -999.0 in columns 23-31. A marked value reads
as NaN and its record has v_rejected or g_rejected set. Since a Nagoya
g-level of 0.0 is also the rejection marker, a genuine 0.0 g-value in a "g"
or "e" list reads as rejected.

Model-comparison files (vtsRRRR_II.txt for velocity, gtsRRRR_II.txt for
g-level) hold four header lines and one record per observation in the
layout (I5,2X,A12,F8.3,6F9.3,2F7.3,I4); the observed value of a rejected
observation is -9999.999, read as NaN.
"""

import os

import numpy as np

from . import fixed

NAGOYA = fixed.layout(
    [
        ("source", 9, "a", 0),
        ("yy", 2, "i", 0),
        ("month", 2, "i", 0),
        ("day", 2, "i", 0),
        ("ut", 6, "f", 2),
        ("distance", 5, "f", 2),
        ("hlat", 4, "i", 0),
        ("hlon", 5, "i", 0),
        ("carrington_lat", 4, "i", 0),
        ("carrington_lon", 5, "i", 0),
        ("rotation", 5, "i", 0),
        ("velocity", 5, "i", 0),
        ("velocity_error", 4, "i", 0),
        ("gvalue", 8, "f", 5),
    ]
)
INSITU = fixed.layout(
    [
        ("source", 9, "a", 0),
        ("yy", 2, "i", 0),
        ("month", 2, "i", 0),
        ("day", 2, "i", 0),
        ("ut", 6, "f", 2),
        (None, 28, None, 0),
        ("velocity", 5, "i", 0),
        (None, 4, None, 0),
        ("gvalue", 8, "f", 5),
    ]
)
OOTY = fixed.layout(
    [
        (None, 2, None, 0),
        ("yy", 2, "i", 0),
        ("month", 2, "i", 0),
        ("day", 2, "i", 0),
        ("ut", 8, "f", 3),
        (None, 2, None, 0),
        ("source", 8, "a", 0),
        (None, 2, None, 0),
        ("ra50_h", 3, "i", 0),
        ("ra50_m", 3, "i", 0),
        ("ra50_s", 3, "i", 0),
        ("dec50_d", 3, "i", 0),
        ("dec50_m", 3, "i", 0),
        ("dec50_s", 3, "i", 0),
        (None, 1, None, 0),
        ("ra_h", 3, "i", 0),
        ("ra_m", 3, "i", 0),
        ("ra_s", 3, "i", 0),
        ("dec_d", 3, "i", 0),
        ("dec_m", 3, "i", 0),
        ("dec_s", 3, "i", 0),
        ("elongation", 7, "f", 2),
        ("size", 7, "f", 3),
        ("velocity", 6, "i", 0),
        ("snr", 6, "f", 1),
        ("scint_index", 7, "f", 3),
        ("gvalue", 7, "f", 3),
    ]
)

GOOD_SOURCE_DTYPE = np.dtype(
    [
        ("line", "i4"),
        ("kind", "U7"),
        ("source", "U9"),
        ("year", "i4"),
        ("month", "i4"),
        ("day", "i4"),
        ("ut", "f8"),
        ("velocity", "f8"),
        ("gvalue", "f8"),
        ("v_rejected", "?"),
        ("g_rejected", "?"),
        ("distance", "f8"),
        ("hlat", "f8"),
        ("hlon", "f8"),
        ("carrington_lat", "f8"),
        ("carrington_lon", "f8"),
        ("rotation", "f8"),
        ("velocity_error", "f8"),
        ("ra", "f8"),
        ("dec", "f8"),
        ("elongation", "f8"),
        ("size", "f8"),
        ("snr", "f8"),
        ("scint_index", "f8"),
        ("text", "U115"),
    ]
)

LAYOUTS = ("nagoya", "ooty", "generic")


def _is_insitu(line):
    # An in-situ hour has a name and date but nothing in columns 22-49,
    # where every IPS record holds its line-of-sight geometry.
    return fixed.column(line, 1, 9).strip() != "" and fixed.column(line, 22, 49).strip() == ""


def _guess_layout(lines):
    longest = max((len(l.rstrip()) for l in lines if l.strip() and not _is_insitu(l)), default=0)
    if longest > 105:
        return "generic"
    if longest > 66:
        return "ooty"
    return "nagoya"


def _marker_kinds(name):
    kind = name[1:2]
    if kind in ("v", "g", "e"):
        return kind
    raise ValueError(
        "%s: the second character of the name does not tell the list (v, g or e); "
        "pass lists=" % name
    )


def _empty_record(n, text):
    rec = dict.fromkeys(GOOD_SOURCE_DTYPE.names, np.nan)
    rec.update(
        line=n,
        kind="",
        source="",
        year=0,
        month=0,
        day=0,
        v_rejected=False,
        g_rejected=False,
        text=text,
    )
    return rec


def _parse_good_source(n, line, layout, lists):
    vmark = lists in ("v", "e")
    gmark = lists in ("g", "e")
    rec = _empty_record(n, line)
    if layout == "generic":
        rec["kind"] = "generic"
        if vmark and fixed.read_real(fixed.column(line, 23, 31), 1) == -999.0:
            rec["v_rejected"] = True
        return rec
    insitu = _is_insitu(line)
    if insitu:
        f = fixed.read_fields(line, INSITU)
        rec["kind"] = "insitu"
        year = 2000 + f["yy"]
    elif layout == "nagoya":
        f = fixed.read_fields(line, NAGOYA)
        rec["kind"] = "nagoya"
        year = f["yy"] + (2000 if f["yy"] < 50 else 1900)
    else:
        f = fixed.read_fields(line, OOTY)
        rec["kind"] = "ooty"
        year = 2000 + f["yy"]
    rec.update(source=f["source"], year=year, month=f["month"], day=f["day"], ut=f["ut"])
    rec["velocity"] = float(f["velocity"])
    rec["gvalue"] = f["gvalue"]
    for key in (
        "distance",
        "hlat",
        "hlon",
        "carrington_lat",
        "carrington_lon",
        "rotation",
        "velocity_error",
        "elongation",
        "size",
        "snr",
        "scint_index",
    ):
        if key in f:
            rec[key] = float(f[key])
    if rec["kind"] == "ooty":
        rec["ra"] = (f["ra_h"] + (f["ra_m"] + f["ra_s"] / 60.0) / 60.0) * 15.0
        rec["dec"] = f["dec_d"] + (f["dec_m"] + f["dec_s"] / 60.0) / 60.0

    if layout == "ooty":
        # In an Ooty list the markers go into the Ooty columns, also for the
        # in-situ hours, whose own values stay in the Nagoya columns.
        if vmark and fixed.read_int(fixed.column(line, 81, 85)) == -9999:
            rec["v_rejected"] = True
        if gmark and fixed.read_real(fixed.column(line, 99, 105), 3) == -99.999:
            rec["g_rejected"] = True
    else:
        if vmark and f["velocity"] == -999:
            rec["v_rejected"] = True
        if gmark and (f["gvalue"] == 0.0 or (insitu and f["gvalue"] == -0.99999)):
            rec["g_rejected"] = True
    if rec["v_rejected"]:
        rec["velocity"] = np.nan
    if rec["g_rejected"]:
        rec["gvalue"] = np.nan
    return rec


class GoodSourceList:
    """One good-source file.

    Attributes: path, name, layout ("nagoya", "ooty" or "generic"), lists
    ("v", "g" or "e": which markers the file carries) and records, a
    structured array with the columns of GOOD_SOURCE_DTYPE: line, kind
    ("nagoya", "ooty", "insitu", "generic"), source, year (full), month,
    day, ut (hours), velocity (km/s), gvalue (g-value, or density for an
    in-situ hour), v_rejected, g_rejected, the Nagoya geometry (distance,
    hlat, hlon, carrington_lat, carrington_lon, rotation, velocity_error),
    the Ooty sky position (ra, dec in degrees, of date) and values
    (elongation, size, snr, scint_index), NaN where a layout lacks them, and
    text, the record as written.
    """

    def __init__(self, path, layout=None, lists=None):
        self.path = os.fspath(path)
        self.name = os.path.basename(self.path)
        with open(self.path, "r", encoding="ascii", errors="replace") as f:
            lines = f.read().splitlines()
        if layout is not None and layout not in LAYOUTS:
            raise ValueError("layout must be one of %s" % (LAYOUTS,))
        self.layout = layout or _guess_layout(lines)
        self.lists = lists or _marker_kinds(self.name)
        rows = []
        for n, line in enumerate(lines, start=1):
            if line.strip() == "":
                continue
            try:
                rec = _parse_good_source(n, line, self.layout, self.lists)
            except ValueError:
                raise ValueError(
                    "%s line %d: not a %s record: %r" % (self.path, n, self.layout, line)
                ) from None
            rows.append(tuple(rec[k] for k in GOOD_SOURCE_DTYPE.names))
        self.records = np.array(rows, dtype=GOOD_SOURCE_DTYPE)

    def __len__(self):
        return len(self.records)


def read_good_sources(path, layout=None, lists=None):
    """Reads a good-source file; see GoodSourceList."""
    return GoodSourceList(path, layout, lists)


COMPARISON = fixed.layout(
    [
        ("seq", 5, "i", 0),
        (None, 2, None, 0),
        ("source", 12, "a", 0),
        ("doy", 8, "f", 3),
        ("cdoy", 9, "f", 3),
        ("obs", 9, "f", 3),
        ("model", 9, "f", 3),
        ("propcl", 9, "f", 3),
        ("proplt", 9, "f", 3),
        ("proptm", 9, "f", 3),
        ("fix", 7, "f", 3),
        ("ssig", 7, "f", 3),
        ("good", 4, "i", 0),
    ]
)
COMPARISON_DTYPE = np.dtype(
    [("seq", "i4"), ("source", "U12")]
    + [(k, "f8") for k in ("doy", "cdoy", "obs", "model", "propcl", "proplt", "proptm")]
    + [("fix", "f8"), ("ssig", "f8"), ("good", "i4")]
)
TITLES = {
    " Velocity (Observed and Modeled) Time Series": "velocity",
    " G-level (Observed and Modeled) Time Series": "glevel",
}
COLUMN_LINES = {
    "velocity": " Seq #  Source        DOY     CDOY     VOBS     VMOD    PROPCL   PROPLT   "
    "PROPTM   FIX  Vd/VsigM Good?",
    "glevel": " Seq #  Source        DOY     CDOY     GOBS     GMOD    PROPCL   PROPLT   "
    "PROPTM   FIX  Gd/GsigM Good?",
}


def _labelled(line, pieces):
    """Reads LINE made of (label, width, decimals) pieces: label text then a field."""
    out = []
    col = 0
    for label, width, decimals in pieces:
        if line[col : col + len(label)] != label:
            raise ValueError("expected %r at column %d" % (label, col + 1))
        col += len(label)
        text = line[col : col + width]
        out.append(fixed.read_int(text) if decimals is None else fixed.read_real(text, decimals))
        col += width
    return out


class ModelComparison:
    """One model-comparison file.

    Attributes: path, name, kind ("velocity" or "glevel"), iteration,
    count (# of L.O.S.), power (PWV or PWG), ratio (VRATIO or GRATIO),
    begin, end (true Carrington variables of the time grid's ends) and
    records, a structured array with the columns seq, source, doy, cdoy,
    obs, model, propcl, proplt, proptm, fix, ssig and good (0 = rejected).
    """

    def __init__(self, path):
        self.path = os.fspath(path)
        self.name = os.path.basename(self.path)
        with open(self.path, "r", encoding="ascii", errors="replace") as f:
            lines = f.read().splitlines()
        if len(lines) < 4 or lines[0].rstrip() not in TITLES:
            raise ValueError("%s: not a model-comparison file" % self.path)
        self.kind = TITLES[lines[0].rstrip()]
        vel = self.kind == "velocity"
        try:
            self.iteration, self.count, self.power, self.ratio = _labelled(
                lines[1],
                [
                    (" Iteration = ", 5, None),
                    (" # of L.O.S. = ", 5, None),
                    (" PWV = " if vel else " PWG = ", 7, 3),
                    (" VRATIO = " if vel else " GRATIO = ", 7, 3),
                ],
            )
            width = 9 if vel else 12
            self.begin, self.end = _labelled(
                lines[2], [(" Beginning Time = ", width, 3), (" Ending Time = ", width, 3)]
            )
        except ValueError as e:
            raise ValueError("%s: header: %s" % (self.path, e)) from None
        if lines[3].rstrip() != COLUMN_LINES[self.kind]:
            raise ValueError("%s line 4: not the column line" % self.path)
        rows = []
        for n, line in enumerate(lines[4:], start=5):
            if line.strip() == "":
                continue
            try:
                rec = fixed.read_fields(line, COMPARISON)
            except ValueError:
                raise ValueError("%s line %d: not a record: %r" % (self.path, n, line)) from None
            rows.append(tuple(rec[k] for k in COMPARISON_DTYPE.names))
        self.records = np.array(rows, dtype=COMPARISON_DTYPE)
        obs = self.records["obs"]
        obs[obs == -9999.999] = np.nan

    def __len__(self):
        return len(self.records)


def read_model_comparison(path):
    """Reads a model-comparison file; see ModelComparison."""
    return ModelComparison(path)
