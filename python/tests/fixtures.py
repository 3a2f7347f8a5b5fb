"""Small product files written line by line in the layouts helvox writes."""

import os

FLAG_TEXT = "-9999.9990"
NLNG, NLAT, NRAD = 3, 2, 2

HEADER = [
    "T3D_header, v1.04 FOR",
    "File name prefix: nv3f",
    "Universal time: 2000:177:09:36:00.000",
    "Carrington offset: 1757",
    "Carrington time: 207.6000",
    "Carrington limits of array (start/end): 206.1000 209.1000",
    "Carrington limits of region of interest (start/end): 207.1000 208.1000",
    "Carrington start time: 160.5000",
    "Carrington time resolution: 1.522727",
    "Carrington forecast time: 0.0000",
    "Latitude range (degrees): -90 90",
    "Radial reference distance (AU): 0.9",
    "Radial resolution (AU): 0.15",
    "Power index of density dependence of density fluctuations (V-data,G-data): 0.5 0.35",
    "Power index of radial dependence of density fluctuations (V-data,G-data): 0 0",
    "Density at 1 AU (cm^-3): 7",
    "Spatial filters for smoothing velocity and density (degrees): 13 13",
    "Spatial filters for filling velocity and density (degrees): 12.5 12",
    "Temporal filters for velocity and density (days): 0.5 0.75",
    "Clip longitude (degrees): 90",
    "Dimensions (nLng,nLat,nRad,nTim): 3 2 2 44",
    "Iteration: 19 / 18",
    "Time index: 44 / 44",
    "# Velocity lines of sight: 512",
    "# G-level lines of sight: 498",
    "# Line-of-sight segments for velocity: 40",
    "# Line-of-sight segments for g-level: 40",
    "Line-of-sight resolution for velocity: 0.05",
    "Line-of-sight resolution for g-level: 0.05",
    "# segments/bin for velocity: 1.5",
    "# segments/bin for density: 1.5",
    "Linear scaling constants: 0 0 0 0",
    "Power for radial normalization: 0 2",
    "Rotation counter: 0",
]
DATA_LINE = "Velocity (km s^-1)/normalized density (cm^-3)"

# Flagged cells, as (i, j, l) of the program's 1-based V3D(i, j, l) etc.
V3D_BAD = {(2, 1, 2)}
D3D_BAD = {(3, 2, 1)}
VM_BAD = {(1, 2)}


def v3d(i, j, l):
    return 300.0 + 100.0 * l + 10.0 * j + i + 0.25


def d3d(i, j, l):
    return i + j / 10.0 + l / 100.0 - 0.0005


def vm(i, j):
    return 350.0 + 10.0 * j + i


def dm(i, j):
    return 5.0 + j + i / 10.0


def _row(values):
    return "".join(FLAG_TEXT if v is None else "%10.4f" % v for v in values)


def t3d_lines(name="nv3f1964.6000_00003", surface=True, header=None):
    lines = ["; %s created on 2024/05/06 10:11:12" % name, "; Bad value flag: " + FLAG_TEXT]
    lines += ["; " + h for h in (header or HEADER)] + ["; " + DATA_LINE]
    for func, bad in ((v3d, V3D_BAD), (d3d, D3D_BAD)):
        for l in range(1, NRAD + 1):
            for j in range(1, NLAT + 1):
                lines.append(
                    _row(None if (i, j, l) in bad else func(i, j, l) for i in range(1, NLNG + 1))
                )
    if surface:
        lines.append("; " + DATA_LINE + " at source surface")
        for func, bad in ((vm, VM_BAD), (dm, set())):
            for j in range(1, NLAT + 1):
                lines.append(
                    _row(None if (i, j) in bad else func(i, j) for i in range(1, NLNG + 1))
                )
    return lines


def write(path, lines):
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")
    return path


def write_t3d(directory, name="nv3f1964.6000_00003", **kw):
    return write(os.path.join(directory, name), t3d_lines(name, **kw))


# Parameter records (year, doy, hour, distance, lat, lng, density, velocity).
SERIES = [
    (1999, 365, 12.0, 0.983, -3.010, 120.500, 6.125, 420.000),
    (1999, 365, 18.0, 0.983, -3.012, 117.250, -9999.999, 431.500),
    (2000, 1, 0.0, 0.983, -3.014, 114.000, 7.001, -9999.999),
    (2000, 1, 6.0, 0.983, -3.016, 110.750, 8.5, 455.25),
]


def series_lines(name, with_columns):
    lines = ["; %s created on 05-MAR-2008 14:07:09.00" % name]
    if with_columns:
        lines.append(";Year DOY   Hour Height    Lat     Long   Density  Velocity")
    for r in SERIES:
        lines.append("%5d%4d%7.3f%7.3f%7.3f%9.3f%9.3f%9.3f" % r)
    return lines


def write_series(directory, name="Ea_1964.600", with_columns=False):
    return write(os.path.join(directory, name), series_lines(name, with_columns))


def ace_line(year, month, day, hour, density, velocity):
    return "%4d%3d%3d%4d%s%11.1f%11.1f" % (year, month, day, hour, " " * 23, density, velocity)
