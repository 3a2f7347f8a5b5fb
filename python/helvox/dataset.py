"""3D products as xarray Datasets.

    ds = helvox.open_dataset("out/nv3f1964.6000_00001")       # one file
    ds = helvox.open_dataset("out", kind="nv3f")              # a run: all times

Dimensions are time, radius, latitude and longitude. The longitude dimension
is the array's column: the 3D arrays span several Carrington rotations
(3 with the default grid), so one Carrington longitude occurs in several
columns, each at another Carrington variable (another rotation). The
coordinates on it are

- longitude: Carrington longitude in degrees, counted on across the array's
  rotations from the first column (column 1 is the array's end XCE, the
  latest Carrington variable; it lies in [0, 360)). It grows with the
  column, since the Carrington variable falls: longitude % 360 is the
  Carrington longitude of the column in [0, 360);
- carrington_variable: the true Carrington variable (rotation number plus
  fraction) of each column.

Other coordinates: time (datetime64, UTC) and, on time, carrington (the
true Carrington variable of the file's time, i.e. of the Earth),
roi_start/roi_end (the region of interest), file (the product's name);
radius (AU) and latitude (degrees). Flagged values are NaN.

Data variables, by file kind:

- nv3d, nv3f, nv3h, nv3o, nv3b: speed (km/s); normalized_density, the
  density as written (n r^p with r in AU and p the header's radial power:
  the density scaled to 1 AU); density (cm^-3, n itself); and the
  source-surface maps source_surface_speed and
  source_surface_normalized_density (time, latitude, longitude);
- er1_: velocity_crossings, density_crossings (line-of-sight crossings of
  each cell, carried out through the volume) and their source-surface maps;
- er2_: velocity_weights, density_weights (projected weights), likewise;
- wsoo, wson, nson, bb3d: radial_field (r^2 B_r) and tangential_field
  (r B_t), r in AU, in the unit of the source-surface field maps.

The header values that are the same for the whole run are attributes
(numbers, strings and lists of numbers, so that NetCDF can hold them).
"""

import os

import numpy as np
import xarray as xr

from . import t3d

RECONSTRUCTION_PREFIXES = ("nv3d", "nv3f", "nv3h", "nv3o", "nv3b")
KINDS = t3d.PREFIXES + t3d.FIELD_PREFIXES

_SPEED = {"units": "km/s", "long_name": "solar wind speed"}
_NORMALIZED = {
    "units": "cm-3",
    "long_name": "solar wind density scaled to 1 AU (n r^p, r in AU)",
}
_DENSITY = {"units": "cm-3", "long_name": "solar wind density"}

# (variable name, attributes) of the velocity-like and density-like arrays.
_VARIABLES = {
    "er1_": (
        ("velocity_crossings", {"units": "1", "long_name": "line-of-sight crossings, velocity"}),
        ("density_crossings", {"units": "1", "long_name": "line-of-sight crossings, density"}),
    ),
    "er2_": (
        ("velocity_weights", {"units": "1", "long_name": "projected weights, velocity"}),
        ("density_weights", {"units": "1", "long_name": "projected weights, density"}),
    ),
}
for _p in RECONSTRUCTION_PREFIXES:
    _VARIABLES[_p] = (("speed", _SPEED), ("normalized_density", _NORMALIZED))
for _p in t3d.FIELD_PREFIXES:
    _VARIABLES[_p] = (
        (
            "radial_field",
            {
                "long_name": "r^2 B_r (r in AU; field in the unit of the source-surface maps)",
                "units": "1",
            },
        ),
        (
            "tangential_field",
            {
                "long_name": "r B_t (r in AU; field in the unit of the source-surface maps)",
                "units": "1",
            },
        ),
    )

# Header values that change from file to file of one run: they become
# coordinates on time (or are left out) instead of attributes.
_PER_FILE = (
    "universal_time",
    "universal_datetime",
    "carrington_time",
    "carrington_roi_limits",
    "time_index",
)


def column_longitudes(f):
    """(Carrington longitude counted on from column 1, degrees; true Carrington
    variable) of each column of the T3DFile F."""
    car = f.carrington
    first = np.mod(-(car[0] - np.floor(car[0])) * 360.0, 360.0)
    return first + 360.0 * (car[0] - car), car


def _attributes(f):
    attrs = {"title": "helvox 3D product", "prefix": f.prefix}
    for key, value in f.header.items():
        if key in _PER_FILE or key in ("nlng", "nlat", "nrad", "ntim"):
            continue
        if isinstance(value, tuple):
            value = np.asarray(value)
        attrs[key] = value
    attrs["bad_value_flag"] = float(f.bad_flag)
    attrs["data_line"] = f.data_line
    return attrs


def file_dataset(f, complete=True):
    """The Dataset of one T3DFile F (a time dimension of length 1).

    With COMPLETE, a reconstruction or error file without its
    source-surface maps is refused; without, it gives a Dataset without
    the source-surface variables."""
    prefix = f.prefix
    if prefix not in _VARIABLES:
        raise ValueError("%s line 4: unknown file name prefix %r" % (f.path, prefix))
    if complete and prefix in t3d.PREFIXES and f.VM is None:
        # Every writer of these files appends the source-surface maps: a file
        # that ends after the volumes has lost them.
        raise ValueError(
            "%s line %d: the file ends after the volumes; a %s file ends with its "
            "source-surface maps" % (f.path, f.line_count, prefix)
        )
    (vname, vattrs), (dname, dattrs) = _VARIABLES[prefix]
    lon, car = column_longitudes(f)
    h = f.header
    roi = [h["carrington_offset"] + v for v in h["carrington_roi_limits"]]
    dims = ("time", "radius", "latitude", "longitude")
    data = {
        vname: (dims, f.V3D[None], dict(vattrs)),
        dname: (dims, f.D3D[None], dict(dattrs)),
    }
    if prefix in RECONSTRUCTION_PREFIXES:
        data["density"] = (dims, f.density()[None], dict(_DENSITY))
        data[dname][2]["long_name"] = "solar wind density scaled to 1 AU (n r^%g, r in AU)" % (
            h["radial_normalization_powers"][1]
        )
    if f.VM is not None:
        for name, values, attrs in ((vname, f.VM, vattrs), (dname, f.DM, data[dname][2])):
            a = dict(attrs)
            a["long_name"] = a["long_name"] + " at the source surface"
            data["source_surface_" + name] = (dims[:1] + dims[2:], values[None], a)
    coords = {
        "time": (
            "time",
            np.array([np.datetime64(h["universal_datetime"], "ns")]),
            {"long_name": "time of the snapshot (UTC)", "standard_name": "time"},
        ),
        "carrington": (
            "time",
            [f.time],
            {"units": "1", "long_name": "Carrington variable (rotation and fraction) of the time"},
        ),
        "roi_start": (
            "time",
            [roi[0]],
            {"units": "1", "long_name": "region of interest, start (Carrington variable)"},
        ),
        "roi_end": (
            "time",
            [roi[1]],
            {"units": "1", "long_name": "region of interest, end (Carrington variable)"},
        ),
        "file": ("time", [f.name], {"long_name": "product file"}),
        "radius": ("radius", f.radius, {"units": "AU", "long_name": "heliocentric distance"}),
        "latitude": (
            "latitude",
            f.latitude,
            {"units": "degrees", "long_name": "heliographic (Carrington) latitude"},
        ),
        "longitude": (
            "longitude",
            lon,
            {
                "units": "degrees",
                "long_name": "Carrington longitude, counted on past 360 across the array's "
                "rotations (modulo 360: the longitude)",
            },
        ),
        "carrington_variable": (
            "longitude",
            car,
            {"units": "1", "long_name": "Carrington variable (rotation and fraction) of the column"},
        ),
    }
    return xr.Dataset(data, coords=coords, attrs=_attributes(f))


def product_files(directory, kind=None, marker=None):
    """The 3D files of one kind and one run in DIRECTORY, in time order.

    KIND is a prefix; without it the directory must hold one kind only.
    MARKER is the run marker of the names; without it the latest run (the
    largest marker) is taken. Of files that differ only in their iteration
    suffix, those without one (the final passes) are taken, else the
    largest iteration. Raises ValueError when nothing fits.
    """
    found = []
    for name in sorted(os.listdir(directory)):
        parsed = t3d.parse_name(name)
        if parsed and os.path.isfile(os.path.join(directory, name)):
            found.append((parsed, os.path.join(directory, name)))
    kinds = sorted({p["prefix"] for p, _ in found})
    if kind is None:
        if len(kinds) != 1:
            raise ValueError(
                "%s holds %s: choose one kind"
                % (directory, ", ".join(kinds) + " files" if kinds else "no 3D file")
            )
        kind = kinds[0]
    found = [(p, path) for p, path in found if p["prefix"] == kind]
    if not found:
        raise ValueError("%s holds no %s file" % (directory, kind))
    markers = sorted({p["marker"] for p, _ in found}, key=lambda m: -1 if m is None else m)
    if marker is None:
        marker = markers[-1]
    found = [(p, path) for p, path in found if p["marker"] == marker]
    if not found:
        raise ValueError("%s holds no %s file of run marker %s" % (directory, kind, marker))
    iterations = {p["iteration"] for p, _ in found}
    iteration = None if None in iterations else max(iterations)
    found = [(p, path) for p, path in found if p["iteration"] == iteration]
    return [path for _, path in sorted(found, key=lambda e: (e[0]["time"], e[1]))]


def _same_grid(first, other):
    """Names the first grid value in which T3DFile OTHER differs from FIRST, or None."""
    for key in ("dimensions", "carrington_array_limits", "carrington_offset", "latitude_range",
                "radial_reference", "radial_resolution", "radial_normalization_powers", "prefix"):
        if first.header[key] != other.header[key]:
            return key
    if (first.VM is None) != (other.VM is None):
        return "source-surface maps"
    return None


def open_dataset(path, kind=None, marker=None):
    """A 3D file, or all times of one kind of a run directory, as an xarray.Dataset.

    See the module's description for the variables and coordinates, and
    product_files for KIND and MARKER. The files of a run must share their
    grid (dimensions, Carrington limits of the array, radial grid): a file
    that differs raises ValueError naming it, as does a file that cannot be
    read (with its line).
    """
    path = os.fspath(path)
    if not os.path.isdir(path):
        f = t3d.read_t3d(path)
        if kind is not None and f.prefix != kind:
            raise ValueError("%s line 4: a %s file, not %s" % (path, f.prefix, kind))
        return file_dataset(f)
    paths = product_files(path, kind, marker)
    files = [t3d.read_t3d(p) for p in paths]
    first = files[0]
    for f in files[1:]:
        key = _same_grid(first, f)
        if key is not None:
            raise ValueError(
                "%s: its %s differs from that of %s; open the files one by one"
                % (f.path, key.replace("_", " "), first.name)
            )
    parts = [file_dataset(f) for f in files]
    times = [p["time"].values[0] for p in parts]
    for a, b, f in zip(times, times[1:], files[1:]):
        if not b > a:
            raise ValueError("%s: its time is not after that of the file before it" % f.path)
    ds = xr.concat(parts, dim="time", data_vars="minimal", coords="minimal",
                   compat="override", combine_attrs="override", join="exact")
    iterations = {f.header["iteration"] for f in files}
    if len(iterations) > 1:
        ds.attrs.pop("iteration", None)
    ds.attrs["run_directory"] = os.path.abspath(path)
    return ds


__all__ = ["KINDS", "column_longitudes", "file_dataset", "open_dataset", "product_files"]
