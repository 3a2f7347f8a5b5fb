"""The products of a run in the formats of the field: NetCDF, FITS maps, CSV.

    python3 -m helvox.export RUNDIR [--kind PREFIX]... [--marker N]
                             [--netcdf FILE.nc] [--fits DIR] [--csv DIR]

--netcdf FILE.nc: the 3D files of each kind (all output times of the run,
  see helvox.dataset) as CF-1.8 NetCDF-4 with zlib compression. One kind
  fills the file's root group; several kinds go into one group each, named
  by the prefix (xarray.open_dataset(FILE, group="nv3f")).
--fits DIR: for every output time of each reconstruction kind (nv3d, nv3f,
  nv3h, nv3o, nv3b), the source-surface speed and density maps and the
  speed and density at the level nearest 1 AU, as FITS images with a
  Carrington (CRLN-CAR, CRLT-CAR) world coordinate system and the Earth as
  observer. A map is one rotation: the columns of the file's region of
  interest (the rotation centred on the Earth), of the several rotations
  the 3D arrays span. Files: NAME_ss_speed.fits, NAME_ss_density.fits, NAME_1au_speed.fits,
  NAME_1au_density.fits. The density is the one the files hold, scaled to
  1 AU by r^2.
--csv DIR: every parameter file (time series at planets and spacecraft) as
  NAME.csv, see helvox.series.write_csv.

Without --kind every kind found in RUNDIR is exported. Each file written is
printed. Exit status: 0 when everything asked for was written, 1 when RUNDIR
holds nothing to export or a product could not be read (named on standard
error), 2 for a wrong command line.
"""

import argparse
import os
import sys

import numpy as np

from . import dataset, series, t3d

AU_LEVEL = 1.0
NETCDF_TIME_UNITS = "seconds since 1970-01-01 00:00:00"


def kinds_in(directory):
    """The 3D file kinds present in DIRECTORY, in the order of dataset.KINDS."""
    present = set()
    for name in os.listdir(directory):
        parsed = t3d.parse_name(name)
        if parsed:
            present.add(parsed["prefix"])
    return [k for k in dataset.KINDS if k in present]


def _netcdf_ready(ds):
    """A copy of DS whose attributes and encodings NetCDF-4 holds: CF
    conventions, times in seconds, compressed floats."""
    out = ds.copy()
    out.attrs = {k: v for k, v in ds.attrs.items() if v is not None}
    out.attrs["Conventions"] = "CF-1.8"
    out.attrs.setdefault("source", "helvox")
    encoding = {}
    for name, var in out.variables.items():
        enc = {}
        if name == "time":
            enc = {"units": NETCDF_TIME_UNITS, "calendar": "proleptic_gregorian", "dtype": "int64"}
        elif var.dtype.kind == "f":
            enc = {"zlib": True, "complevel": 4, "_FillValue": np.nan if name in out.data_vars else None}
        elif var.dtype.kind in "US":
            enc = {"dtype": str}
        encoding[name] = enc
    return out, encoding


def write_netcdf(datasets, path):
    """Writes DATASETS ({kind: Dataset}) to the NetCDF-4 file PATH: one kind
    in the root group, several in one group per kind."""
    if os.path.dirname(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path):
        os.remove(path)
    mode = "w"
    for kind, ds in datasets.items():
        out, encoding = _netcdf_ready(ds)
        group = None if len(datasets) == 1 else kind
        out.to_netcdf(path, mode=mode, format="NETCDF4", engine="netcdf4", group=group,
                      encoding=encoding)
        mode = "a"
    return path


def _observer(when):
    """The Earth's Stonyhurst and Carrington position at the datetime64 WHEN."""
    from astropy.time import Time
    from sunpy.coordinates import frames, get_earth

    earth = get_earth(Time(str(np.datetime_as_string(when, unit="s")), scale="utc"))
    car = earth.transform_to(frames.HeliographicCarrington(observer="self", obstime=earth.obstime))
    return earth, car


def rotation_columns(ds, t):
    """Indices of the columns of time index T of DS that make one Carrington
    map: the columns whose Carrington variable lies in the region of
    interest (start, end], one rotation centred on the Earth.

    The arrays span several rotations; a plate carree projection holds
    only one turn of longitude, and the region of interest is the rotation
    the reconstruction is made for at that time.
    """
    cv = ds["carrington_variable"].values
    start = float(ds["roi_start"].values[t])
    end = float(ds["roi_end"].values[t])
    # The header values have four decimals; the columns' variables are
    # computed from them.
    eps = 1e-6
    cols = np.nonzero((cv > start + eps) & (cv <= end + eps))[0]
    if cols.size == 0:
        raise ValueError(
            "%s: no column lies in the region of interest %.4f-%.4f"
            % (ds["file"].values[t], start, end)
        )
    return cols


def carrington_hdu(values, ds, t, cols, what, unit, radius, earth=None):
    """A FITS image HDU of the columns COLS of the latitude-longitude map
    VALUES (nLat, nLng) at time index T of the Dataset DS, with its
    Carrington coordinate system."""
    from astropy.io import fits

    lon_all = ds["longitude"].values
    step = float((lon_all[-1] - lon_all[0]) / (lon_all.size - 1)) if lon_all.size > 1 else 360.0
    lon = lon_all[cols]
    lat = ds["latitude"].values
    when = ds["time"].values[t]
    h = fits.Header()
    h["WCSNAME"] = "Carrington"
    h["CTYPE1"] = "CRLN-CAR"
    h["CUNIT1"] = "deg"
    # The reference pixel in the middle keeps every column within half a
    # turn of it, the range of the projection's native longitude.
    h["CRPIX1"] = (cols.size + 1) / 2.0
    h["CRVAL1"] = float((lon[0] + (cols.size - 1) / 2.0 * step) % 360.0)
    h["CDELT1"] = step
    # A plate carree projection must have its reference point on the equator:
    # a reference latitude elsewhere would rotate the sphere.
    dlat = float((lat[-1] - lat[0]) / (lat.size - 1)) if lat.size > 1 else 180.0
    h["CTYPE2"] = "CRLT-CAR"
    h["CUNIT2"] = "deg"
    h["CRPIX2"] = 1.0 - float(lat[0]) / dlat
    h["CRVAL2"] = 0.0
    h["CDELT2"] = dlat
    h["DATE-OBS"] = str(np.datetime_as_string(when, unit="ms"))
    h["TIMESYS"] = "UTC"
    h["BUNIT"] = unit
    if earth is None:
        earth = _observer(when)
    stony, car = earth
    h["HGLN_OBS"] = (float(stony.lon.deg), "[deg] Earth, Stonyhurst longitude")
    h["HGLT_OBS"] = (float(stony.lat.deg), "[deg] Earth, Stonyhurst latitude")
    h["CRLN_OBS"] = (float(car.lon.deg), "[deg] Earth, Carrington longitude")
    h["CRLT_OBS"] = (float(car.lat.deg), "[deg] Earth, Carrington latitude")
    h["DSUN_OBS"] = (float(stony.radius.to("m").value), "[m] Earth-Sun distance")
    h["RSUN_REF"] = (695700000.0, "[m] solar radius")
    h["OBSRVTRY"] = "helvox reconstruction"
    h["CONTENT"] = what
    # (RADIUS would be read as the Sun's apparent radius.)
    h["DIST_AU"] = (float(radius), "[AU] heliocentric distance of the map")
    h["CAR_TIME"] = (float(ds["carrington"].values[t]), "Carrington variable of DATE-OBS")
    cv = ds["carrington_variable"].values[cols]
    h["CARFIRST"] = (float(cv[0]), "Carrington variable of the first column")
    h["CARLAST"] = (float(cv[-1]), "Carrington variable of the last column")
    h["FILENAME"] = str(ds["file"].values[t])
    h["ORIGIN"] = "helvox"
    return fits.PrimaryHDU(np.asarray(values, dtype=np.float64)[:, cols], header=h)


def write_fits(ds, directory):
    """The four FITS maps of every time of the reconstruction Dataset DS
    into DIRECTORY; returns the paths written."""
    os.makedirs(directory, exist_ok=True)
    level = int(np.argmin(np.abs(ds["radius"].values - AU_LEVEL)))
    r_au = float(ds["radius"].values[level])
    r_ss = float(ds["radius"].values[0])
    written = []
    for t in range(ds.sizes["time"]):
        name = str(ds["file"].values[t])
        if name.endswith(".gz"):
            name = name[:-3]
        cols = rotation_columns(ds, t)
        earth = _observer(ds["time"].values[t])
        maps = []
        if "source_surface_speed" in ds:
            maps += [
                ("ss_speed", ds["source_surface_speed"], "source-surface speed", "km/s", r_ss),
                ("ss_density", ds["source_surface_normalized_density"],
                 "source-surface density scaled to 1 AU by r^2", "cm-3", r_ss),
            ]
        maps += [
            ("1au_speed", ds["speed"].isel(radius=level), "speed at the level nearest 1 AU",
             "km/s", r_au),
            ("1au_density", ds["normalized_density"].isel(radius=level),
             "density at the level nearest 1 AU, scaled to 1 AU by r^2", "cm-3", r_au),
        ]
        for suffix, var, what, unit, radius in maps:
            path = os.path.join(directory, "%s_%s.fits" % (name, suffix))
            hdu = carrington_hdu(var.values[t], ds, t, cols, what, unit, radius, earth)
            hdu.writeto(path, overwrite=True)
            written.append(path)
    return written


def series_files(directory):
    """The parameter files in DIRECTORY, in name order."""
    return [
        os.path.join(directory, n)
        for n in sorted(os.listdir(directory))
        if series.parse_name(n) and os.path.isfile(os.path.join(directory, n))
    ]


def _parser():
    p = argparse.ArgumentParser(
        prog="python3 -m helvox.export",
        description="Writes the products of a helvox run as NetCDF, FITS maps and CSV series.",
    )
    p.add_argument("rundir", metavar="RUNDIR", help="directory holding the run's products")
    p.add_argument("--kind", action="append", choices=dataset.KINDS,
                   help="3D file kind to export (may be repeated; default: all found)")
    p.add_argument("--marker", type=int, help="run marker of the 3D files (default: the latest run)")
    p.add_argument("--netcdf", metavar="FILE.nc", help="NetCDF-4 file of the 3D products")
    p.add_argument("--fits", metavar="DIR", help="directory for the FITS maps")
    p.add_argument("--csv", metavar="DIR", help="directory for the CSV series")
    return p


def main(argv=None):
    p = _parser()
    args = p.parse_args(argv)
    if not (args.netcdf or args.fits or args.csv):
        p.print_usage(sys.stderr)
        print("python3 -m helvox.export: give --netcdf, --fits or --csv", file=sys.stderr)
        return 2
    rundir = args.rundir
    if not os.path.isdir(rundir):
        print("helvox.export: %s is not a directory" % rundir, file=sys.stderr)
        return 1
    # Astropy would otherwise try to fetch Earth-orientation tables; the
    # observer's position needs only the built-in ephemeris.
    try:
        from astropy.utils import iers

        iers.conf.auto_download = False
    except ImportError:
        pass
    failed = False

    def fail(err):
        nonlocal failed
        failed = True
        print("helvox.export: %s" % err, file=sys.stderr)

    if args.netcdf or args.fits:
        kinds = args.kind or kinds_in(rundir)
        datasets = {}
        for kind in kinds:
            try:
                datasets[kind] = dataset.open_dataset(rundir, kind=kind, marker=args.marker)
            except (OSError, ValueError) as e:
                fail(e)
        if not kinds:
            fail("%s holds no 3D file" % rundir)
        if args.netcdf and datasets:
            try:
                print(write_netcdf(datasets, args.netcdf))
            except (OSError, ValueError) as e:
                fail("%s: %s" % (args.netcdf, e))
        if args.fits:
            recon = {k: ds for k, ds in datasets.items() if k in dataset.RECONSTRUCTION_PREFIXES}
            if not recon and not failed:
                fail("%s holds no reconstruction file (nv3d, nv3f, nv3h, nv3o, nv3b) for "
                     "FITS maps" % rundir)
            for ds in recon.values():
                try:
                    for path in write_fits(ds, args.fits):
                        print(path)
                except (OSError, ValueError) as e:
                    fail(e)
    if args.csv:
        paths = series_files(rundir)
        if not paths:
            fail("%s holds no parameter file" % rundir)
        else:
            os.makedirs(args.csv, exist_ok=True)
        for path in paths:
            try:
                df = series.read_series(path)
                out = os.path.join(args.csv, os.path.basename(path).strip() + ".csv")
                print(series.write_csv(df, out))
            except (OSError, ValueError) as e:
                fail(e)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
