"""3D reconstruction files (prefixes nv3d, nv3f, nv3h, nv3o, nv3b, er1_, er2_).

A file holds, after two lines naming it and its bad-value flag, the 34-line
header of the run ("; " in front of each line) and one data line, then the
velocity volume, the density volume and, after one comment line, the
velocity and density maps of the source surface. Every array line holds one
latitude row of nLng values in fixed-width fields; line (l - 1)*nLat + j of a
volume block is row j of level l. The arrays are returned in that order:
V3D[l, j, i] with l the radial level, j the latitude row and i the column,
all counted from 0, so V3D[l - 1, j - 1, i - 1] is the program's V3D(i, j, l).

Column i stands for the Carrington variable
    XC(i) = XCB + (XCE - XCB) * (nLng - i) / (nLng - 1)
with XCB, XCE the header's "Carrington limits of array": column 1 is the
latest Carrington variable XCE, i.e. the easternmost longitude at the
array's end. The header's Carrington values are counted from the Carrington
offset; the true Carrington variable adds that offset.
"""

import datetime
import gzip
import os
import re
import zlib

import numpy as np

from . import fixed

HEADER_VERSION = "T3D_header, v1.04 FOR"
BAD_FLAG_LABEL = "; Bad value flag: "
PREFIXES = ("nv3d", "nv3f", "nv3h", "nv3o", "nv3b", "er1_", "er2_")
# The 3D magnetic-field files: one prefix per field-map collection (WSO,
# WSO from NOAA, NSO from NOAA) and the writer's default.
FIELD_PREFIXES = ("wsoo", "wson", "nson", "bb3d")
NAME_PATTERN = re.compile(
    r"^(?P<prefix>nv3d|nv3f|nv3h|nv3o|nv3b|er1_|er2_|wsoo|wson|nson|bb3d)"
    r"(?P<time>\d{4}\.\d{4})(?:_(?P<marker>\d{5}))?(?:_(?P<iteration>\d+))?(?:\.gz)?$"
)

# The 34 header lines: label, key, kind of values. Kinds: "text", "time"
# (universal time), "int", "float", "ints", "floats", "ratio" ("a / b").
HEADER_LINES = (
    ("T3D_header, v1.04 FOR", "header_version", "version"),
    ("File name prefix:", "prefix", "text"),
    ("Universal time:", "universal_time", "time"),
    ("Carrington offset:", "carrington_offset", "int"),
    ("Carrington time:", "carrington_time", "float"),
    ("Carrington limits of array (start/end):", "carrington_array_limits", "floats"),
    (
        "Carrington limits of region of interest (start/end):",
        "carrington_roi_limits",
        "floats",
    ),
    ("Carrington start time:", "carrington_start_time", "float"),
    ("Carrington time resolution:", "carrington_time_resolution", "float"),
    ("Carrington forecast time:", "carrington_forecast_time", "float"),
    ("Latitude range (degrees):", "latitude_range", "floats"),
    ("Radial reference distance (AU):", "radial_reference", "float"),
    ("Radial resolution (AU):", "radial_resolution", "float"),
    (
        "Power index of density dependence of density fluctuations (V-data,G-data):",
        "power_density_dependence",
        "floats",
    ),
    (
        "Power index of radial dependence of density fluctuations (V-data,G-data):",
        "power_radial_dependence",
        "floats",
    ),
    ("Density at 1 AU (cm^-3):", "density_at_1au", "float"),
    (
        "Spatial filters for smoothing velocity and density (degrees):",
        "spatial_filters_smoothing",
        "floats",
    ),
    (
        "Spatial filters for filling velocity and density (degrees):",
        "spatial_filters_filling",
        "floats",
    ),
    ("Temporal filters for velocity and density (days):", "temporal_filters", "floats"),
    ("Clip longitude (degrees):", "clip_longitude", "float"),
    ("Dimensions (nLng,nLat,nRad,nTim):", "dimensions", "ints"),
    ("Iteration:", "iteration", "ratio"),
    ("Time index:", "time_index", "ratio"),
    ("# Velocity lines of sight:", "velocity_los", "int"),
    ("# G-level lines of sight:", "glevel_los", "int"),
    ("# Line-of-sight segments for velocity:", "velocity_los_segments", "int"),
    ("# Line-of-sight segments for g-level:", "glevel_los_segments", "int"),
    ("Line-of-sight resolution for velocity:", "velocity_los_resolution", "float"),
    ("Line-of-sight resolution for g-level:", "glevel_los_resolution", "float"),
    ("# segments/bin for velocity:", "velocity_segments_per_bin", "float"),
    ("# segments/bin for density:", "density_segments_per_bin", "float"),
    ("Linear scaling constants:", "scaling_constants", "floats"),
    ("Power for radial normalization:", "radial_normalization_powers", "floats"),
    ("Rotation counter:", "rotation_counter", "int"),
)

# What the two quantities of a file are, by prefix: the error files hold
# line-of-sight bookkeeping in the places of velocity and density.
QUANTITIES = {
    "er1_": ("velocity L.O.S. crossings", "density L.O.S. crossings"),
    "er2_": ("velocity projected weights", "density projected weights"),
}
QUANTITIES.update({p: ("r^2 B_r", "r B_t") for p in FIELD_PREFIXES})
RECONSTRUCTION_QUANTITIES = ("speed (km/s)", "normalized density (cm^-3)")


def quantities(prefix):
    """Names of the velocity-like and density-like quantity of a file prefix."""
    return QUANTITIES.get(prefix, RECONSTRUCTION_QUANTITIES)


def open_text(path):
    """Opens a product as text; a ".gz" file is decompressed on the fly."""
    if str(path).endswith(".gz"):
        return gzip.open(path, "rt", encoding="ascii", errors="replace")
    return open(path, "r", encoding="ascii", errors="replace")


def _number(text, label):
    try:
        return float(text)
    except ValueError:
        raise ValueError("header line %r: %r is not a number" % (label, text)) from None


def _integer(text, label):
    try:
        return int(text)
    except ValueError:
        raise ValueError("header line %r: %r is not an integer" % (label, text)) from None


def _universal_time(text):
    """"YYYY:DOY:hh:mm:ss.fff" as a datetime."""
    m = re.fullmatch(r"(\d{4}):(\d{3}):(\d{2}):(\d{2}):(\d{2}(?:\.\d*)?)", text)
    if not m:
        raise ValueError("header line 'Universal time:': %r is not YYYY:DOY:hh:mm:ss.fff" % text)
    year, doy, hour, minute = (int(g) for g in m.groups()[:4])
    seconds = float(m.group(5))
    return datetime.datetime(year, 1, 1) + datetime.timedelta(
        days=doy - 1, hours=hour, minutes=minute, seconds=seconds
    )


def parse_header(lines, first=1):
    """Parses the 34 header lines (without their "; ") into a dict.

    Every labelled value is converted: single numbers to int or float, pairs
    and lists to tuples, "Iteration:" and "Time index:" to (number, of), the
    universal time to its text and a datetime ("universal_datetime"). The
    dimensions are also given as nlng, nlat, nrad, ntim. Raises ValueError
    naming the line (counted from FIRST for the first header line) when a
    label is missing or a value cannot be read.
    """
    lines = [line.rstrip() for line in lines]
    if not lines or lines[0] != HEADER_VERSION:
        raise ValueError(
            "line %d: not a 3D file header: the line is not %r" % (first, HEADER_VERSION)
        )
    found = {}
    for n, line in enumerate(lines[1:], start=first + 1):
        for label, key, kind in HEADER_LINES[1:]:
            if line == label or line.startswith(label + " "):
                found[key] = (n, kind, line[len(label) :].strip())
                break
    header = {"header_version": HEADER_VERSION}
    for label, key, kind in HEADER_LINES[1:]:
        if key not in found:
            raise ValueError(
                "lines %d-%d: 3D file header lacks the line %r"
                % (first, first + len(lines) - 1, label)
            )
        n, kind, text = found[key]
        try:
            header[key] = _header_value(header, label, kind, text)
        except ValueError as e:
            raise ValueError("line %d: %s" % (n, e)) from None
    expected = {
        "carrington_array_limits": 2,
        "carrington_roi_limits": 2,
        "latitude_range": 2,
        "power_density_dependence": 2,
        "power_radial_dependence": 2,
        "spatial_filters_smoothing": 2,
        "spatial_filters_filling": 2,
        "temporal_filters": 2,
        "dimensions": 4,
        "scaling_constants": 4,
        "radial_normalization_powers": 2,
    }
    for key, count in expected.items():
        if len(header[key]) != count:
            label = next(l for l, k, _ in HEADER_LINES if k == key)
            raise ValueError(
                "line %d: header line %r: expected %d values, got %d"
                % (found[key][0], label, count, len(header[key]))
            )
    header["nlng"], header["nlat"], header["nrad"], header["ntim"] = header["dimensions"]
    return header


def _header_value(header, label, kind, text):
    """The value of one header line of KIND; the universal time also sets
    header["universal_datetime"]."""
    words = text.split()
    if kind == "text":
        return text
    if kind == "time":
        header["universal_datetime"] = _universal_time(text)
        return text
    if kind in ("int", "float"):
        if len(words) != 1:
            raise ValueError("header line %r: expected one value, got %r" % (label, text))
        return _integer(words[0], label) if kind == "int" else _number(words[0], label)
    if kind == "ints":
        return tuple(_integer(w, label) for w in words)
    if kind == "floats":
        return tuple(_number(w, label) for w in words)
    # "ratio"
    if len(words) != 3 or words[1] != "/":
        raise ValueError("header line %r: expected 'n / m', got %r" % (label, text))
    return (_integer(words[0], label), _integer(words[2], label))


class T3DFile:
    """One 3D file: its header, arrays and grid coordinates.

    Attributes:
      path, name: the file and its base name.
      created: line 1 of the file without its "; ".
      bad_flag: the bad-value flag (e.g. -9999.999); flagged values are NaN.
      header: dict of the 34 header values (see parse_header).
      data_line: the comment line after the header (what the arrays are).
      V3D, D3D: float arrays of shape (nRad, nLat, nLng).
      VM, DM: source-surface maps of shape (nLat, nLng), or None when the
        file has no source-surface block.
      xc: Carrington variable of each column counted from the Carrington
        offset (column 1 = XCE); carrington: the true Carrington variable.
      longitude: Carrington longitude of each column, degrees in [0, 360).
      latitude: latitude of each row, degrees; radius: distance of each
        level, AU.
    """

    def __init__(self, path):
        self.path = os.fspath(path)
        self.name = os.path.basename(self.path)
        try:
            with open_text(self.path) as f:
                lines = f.read().splitlines()
        except (EOFError, gzip.BadGzipFile, zlib.error) as e:
            # A cut or damaged .gz: its text would end early or not at all.
            raise ValueError("%s: damaged compressed file (%s)" % (self.path, e)) from None
        self._parse(lines)

    def _parse(self, lines):
        where = self.path
        self.line_count = len(lines)
        if len(lines) < 2 or not lines[0].startswith("; "):
            raise ValueError("%s line 1: not a 3D file (no '; ' first line)" % where)
        self.created = lines[0][2:]
        if not lines[1].startswith(BAD_FLAG_LABEL):
            raise ValueError("%s line 2: does not start with %r" % (where, BAD_FLAG_LABEL))
        flag_text = lines[1][len(BAD_FLAG_LABEL) :].rstrip()
        # The flag fills its whole field, so its text gives the field width.
        self.field_width = len(flag_text)
        self.decimals = len(flag_text) - flag_text.index(".") - 1 if "." in flag_text else 0
        try:
            self.bad_flag = fixed.read_real(flag_text, self.decimals)
        except ValueError:
            raise ValueError(
                "%s line 2: bad value flag %r is not a number" % (where, flag_text)
            ) from None
        if self.field_width == 0:
            raise ValueError("%s line 2: empty bad value flag" % where)

        k = 2
        comments = []
        while k < len(lines) and lines[k].startswith(";"):
            comments.append(lines[k][2:] if lines[k].startswith("; ") else lines[k][1:])
            k += 1
        if len(comments) < 34:
            raise ValueError(
                "%s line %d: header has %d lines, expected 34" % (where, k + 1, len(comments))
            )
        try:
            self.header = parse_header(comments[:34], first=3)
        except ValueError as e:
            raise ValueError("%s %s" % (where, e)) from None
        extra = comments[34:]
        self.data_line = extra[0].rstrip() if extra else ""
        h = self.header
        nlng, nlat, nrad = h["nlng"], h["nlat"], h["nrad"]
        if min(nlng, nlat, nrad) < 1:
            raise ValueError("%s line 23: dimensions %r hold no array" % (where, h["dimensions"]))

        blocks = []  # runs of data lines, each with the comment lines before it
        current = None
        pending = []
        for n, line in enumerate(lines[k:], start=k + 1):
            if line.startswith(";"):
                pending.append(line[2:] if line.startswith("; ") else line[1:])
                current = None
                continue
            if line.strip() == "":
                continue
            if current is None:
                current = {"comments": pending, "lines": [], "first": n}
                pending = []
                blocks.append(current)
            current["lines"].append((n, line))
        if pending:
            raise ValueError(
                "%s line %d: comment lines after the last array (the file ends there)"
                % (where, len(lines))
            )
        data = [entry for block in blocks for entry in block["lines"]]
        volume = nlat * nrad
        with_maps = 2 * volume + 2 * nlat
        if len(data) not in (2 * volume, with_maps):
            last = data[-1][0] if data else k
            raise ValueError(
                "%s line %d: the arrays end after %d lines, expected %d (volumes and "
                "source-surface maps) or %d" % (where, last, len(data), with_maps, 2 * volume)
            )
        values = self._read_lines(data, nlng)
        self.V3D = values[:volume].reshape(nrad, nlat, nlng)
        self.D3D = values[volume : 2 * volume].reshape(nrad, nlat, nlng)
        self.surface_line = ""
        if len(data) == with_maps:
            self.VM = values[2 * volume : 2 * volume + nlat].reshape(nlat, nlng)
            self.DM = values[2 * volume + nlat :].reshape(nlat, nlng)
            for block in blocks:
                if block["first"] == data[2 * volume][0] and block["comments"]:
                    self.surface_line = block["comments"][0].rstrip()
        else:
            self.VM = None
            self.DM = None
        self._grid()

    def _read_lines(self, data, nlng):
        w = self.field_width
        out = np.empty((len(data), nlng))
        for row, (n, line) in enumerate(data):
            line = line.rstrip()
            if len(line) != nlng * w:
                raise ValueError(
                    "%s line %d: %d characters, expected %d fields of %d"
                    % (self.path, n, len(line), nlng, w)
                )
            fields = [line[i : i + w] for i in range(0, nlng * w, w)]
            # Fast path: every field written with its decimal point.
            if line.count(".") == nlng and "*" not in line:
                try:
                    out[row] = np.array(fields, dtype=float)
                    continue
                except ValueError:
                    pass
            try:
                out[row] = [fixed.read_real(f, self.decimals) for f in fields]
            except ValueError:
                raise ValueError("%s line %d: a field holds no number" % (self.path, n)) from None
        out[out == self.bad_flag] = np.nan
        return out

    def _grid(self):
        h = self.header
        nlng, nlat, nrad = h["nlng"], h["nlat"], h["nrad"]
        xcb, xce = h["carrington_array_limits"]
        i = np.arange(1, nlng + 1)
        if nlng > 1:
            self.xc = xcb + (xce - xcb) * (nlng - i) / (nlng - 1)
        else:
            self.xc = np.full(1, float(xce))
        self.carrington = h["carrington_offset"] + self.xc
        frac = self.carrington - np.floor(self.carrington)
        self.longitude = np.mod(-frac * 360.0, 360.0)
        lat0, lat1 = h["latitude_range"]
        j = np.arange(nlat)
        self.latitude = lat0 + (lat1 - lat0) * j / (nlat - 1) if nlat > 1 else np.full(1, lat0)
        self.radius = h["radial_reference"] + h["radial_resolution"] * np.arange(nrad)

    @property
    def prefix(self):
        return self.header["prefix"]

    @property
    def time(self):
        """True Carrington variable of the file's time."""
        return self.header["carrington_offset"] + self.header["carrington_time"]

    def level_nearest(self, distance):
        """0-based index of the radial level nearest DISTANCE (AU)."""
        return int(np.argmin(np.abs(self.radius - distance)))

    def density(self):
        """D3D with the radial normalisation undone (divided by r^power)."""
        power = self.header["radial_normalization_powers"][1]
        return self.D3D / self.radius[:, None, None] ** power


def read_t3d(path):
    """Reads a 3D file; see T3DFile."""
    return T3DFile(path)


def parse_name(name):
    """Prefix, true Carrington time, marker and iteration of a 3D file name, or None."""
    m = NAME_PATTERN.match(os.path.basename(name))
    if not m:
        return None
    return {
        "prefix": m.group("prefix"),
        "time": float(m.group("time")),
        "marker": int(m.group("marker")) if m.group("marker") else None,
        "iteration": int(m.group("iteration")) if m.group("iteration") else None,
    }


__all__ = [
    "HEADER_LINES",
    "PREFIXES",
    "T3DFile",
    "parse_header",
    "parse_name",
    "quantities",
    "read_t3d",
]
