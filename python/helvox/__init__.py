"""Readers and plots for the products of the helvox solar-wind reconstruction.

helvox.t3d      3D reconstruction and error files (read_t3d)
helvox.series   parameter files: time series at planets and spacecraft
helvox.records  good-source files and model-comparison files
helvox.insitu   ACE level 0 hourly files and truth series
helvox.plots    plots, and the command python3 -m helvox.plots
"""

from .insitu import read_ace_level0, read_truth
from .records import read_good_sources, read_model_comparison
from .series import read_parameter_file
from .t3d import read_t3d

__all__ = [
    "read_ace_level0",
    "read_good_sources",
    "read_model_comparison",
    "read_parameter_file",
    "read_t3d",
    "read_truth",
]
