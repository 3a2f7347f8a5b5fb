"""Readers and plots for the products of the helvox solar-wind reconstruction.

helvox.t3d      3D reconstruction and error files (read_t3d)
helvox.dataset  3D files and runs as xarray Datasets (open_dataset)
helvox.series   parameter files: time series at planets and spacecraft
                (read_parameter_file; read_series as a pandas DataFrame)
helvox.records  good-source files and model-comparison files
helvox.insitu   ACE level 0 hourly files and truth series
helvox.export   NetCDF, FITS maps and CSV, and python3 -m helvox.export
helvox.plots    plots, and the command python3 -m helvox.plots
"""

from .insitu import read_ace_level0, read_truth
from .records import read_good_sources, read_model_comparison
from .series import read_parameter_file, read_series
from .t3d import read_t3d


def open_dataset(path, kind=None, marker=None):
    """A 3D file or a run directory as an xarray.Dataset; see helvox.dataset.

    xarray is imported only here, so the other readers do without it."""
    from .dataset import open_dataset as _open

    return _open(path, kind=kind, marker=marker)


__all__ = [
    "open_dataset",
    "read_ace_level0",
    "read_good_sources",
    "read_model_comparison",
    "read_parameter_file",
    "read_series",
    "read_t3d",
    "read_truth",
]
