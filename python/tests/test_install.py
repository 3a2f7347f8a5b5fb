"""pip installs the package from the source tree offline, and it works from there.

Each test makes a fresh virtual environment that sees the system's packages
(numpy, xarray, ... from Debian), installs the source tree into it with pip
and no package index at all, and then uses the package from the environment,
never from the source tree or PYTHONPATH. About five seconds; run when
HELVOX_PIP_INSTALL is set (CTest's python.install sets it), skipped otherwise.
"""

import os
import subprocess
import sys
import tarfile
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCRIPTS = (
    "helvox-benchmark",
    "helvox-dialogue",
    "helvox-export",
    "helvox-plots",
    "helvox-reanalysis",
    "helvox-report",
    "helvox-validate",
)
# One Earth record with a density and no velocity.
PARAMETER_FILE = (
    "; Ea_1964.600 created on 05-MAR-2008 14:07:09.00\n"
    " 2000 180 12.000  1.017  2.345  123.456    7.500-9999.999\n"
)
READ = """
import sys, helvox
s = helvox.read_parameter_file(sys.argv[1])
r = s.records[0]
print(helvox.__file__)
print(s.body, int(r["year"]), int(r["doy"]), r["hour"], r["distance"], r["density"], r["velocity"])
"""


def setUpModule():
    if not os.environ.get("HELVOX_PIP_INSTALL"):
        raise unittest.SkipTest(
            "HELVOX_PIP_INSTALL is not set: the pip installation is not tried (CTest's "
            "python.install sets it)"
        )


def environment():
    """The environment of the commands: nothing of the source tree on the
    path, no index, no cache, and no byte code written into the tree while
    pip imports the build backend from it."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("PYTHON", "PIP_"))}
    env.update(PYTHONDONTWRITEBYTECODE="1", PIP_NO_INDEX="1", PIP_NO_CACHE_DIR="1",
               PIP_DISABLE_PIP_VERSION_CHECK="1", PIP_NO_INPUT="1")
    return env


class PipInstall(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name
        self.venv = os.path.join(self.tmp, "venv")
        # Debian's pip is among the system's packages the environment sees.
        self.run_ok([sys.executable, "-m", "venv", "--without-pip", "--system-site-packages",
                     self.venv])
        self.python = os.path.join(self.venv, "bin", "python")

    def run_ok(self, command):
        done = subprocess.run(command, cwd=self.tmp, env=environment(), capture_output=True,
                              text=True, timeout=240)
        self.assertEqual(done.returncode, 0, "%s\n%s\n%s" % (command, done.stdout, done.stderr))
        return done.stdout

    def pip_install(self, *args):
        return self.run_ok([self.python, "-m", "pip", "install", *args])

    def test_installed_package_reads_a_file_and_its_commands_run(self):
        out = self.pip_install(SOURCE)
        self.assertIn("Successfully installed helvox-0.1.0", out)
        site = self.run_ok(
            [self.python, "-c", "import sysconfig; print(sysconfig.get_paths()['purelib'])"]
        ).strip()

        sample = os.path.join(self.tmp, "Ea_1964.600")
        with open(sample, "w") as f:
            f.write(PARAMETER_FILE)
        where, values = self.run_ok([self.python, "-c", READ, sample]).splitlines()
        self.assertEqual(where, os.path.join(site, "helvox", "__init__.py"))
        self.assertEqual(values, "Earth 2000 180 12.0 1.017 7.5 nan")

        # The package's own metadata: version and the dependencies pip was
        # satisfied with from the system.
        meta = self.run_ok([self.python, "-c", "import importlib.metadata as m; "
                            "print(m.version('helvox')); print(m.requires('helvox')[0])"])
        self.assertEqual(meta.split(), ["0.1.0", "numpy"])

        bindir = os.path.join(self.venv, "bin")
        self.assertEqual(sorted(n for n in os.listdir(bindir) if n.startswith("helvox-")),
                         list(SCRIPTS))
        usage = self.run_ok([os.path.join(bindir, "helvox-export"), "--help"])
        self.assertIn("--netcdf FILE.nc", usage)
        # The build left nothing behind in the source tree.
        self.assertEqual([n for n in os.listdir(SOURCE) if n.endswith((".egg-info", ".whl"))], [])

    def test_editable_install_runs_the_sources(self):
        self.pip_install("--editable", SOURCE)
        where = self.run_ok([self.python, "-c", "import helvox; print(helvox.__file__)"]).strip()
        self.assertEqual(where, os.path.join(SOURCE, "helvox", "__init__.py"))
        self.assertTrue(os.path.exists(os.path.join(self.venv, "bin", "helvox-plots")))


class SourceDistribution(unittest.TestCase):
    def test_sdist_holds_what_a_build_needs(self):
        sys.path.insert(0, os.path.join(SOURCE, "build_backend"))
        self.addCleanup(sys.path.remove, os.path.join(SOURCE, "build_backend"))
        saved, sys.dont_write_bytecode = sys.dont_write_bytecode, True
        try:
            import helvox_build
        finally:
            sys.dont_write_bytecode = saved

        with tempfile.TemporaryDirectory() as tmp:
            name = helvox_build.build_sdist(tmp)
            self.assertEqual(name, "helvox-0.1.0.tar.gz")
            with tarfile.open(os.path.join(tmp, name)) as tar:
                names = set(tar.getnames())
                pkg_info = tar.extractfile("helvox-0.1.0/PKG-INFO").read().decode()
        for member in ("pyproject.toml", "README.md", "build_backend/helvox_build.py",
                       "helvox/__init__.py", "helvox/t3d.py"):
            self.assertIn("helvox-0.1.0/" + member, names)
        self.assertFalse([n for n in names if "__pycache__" in n or n.endswith(".pyc")])
        self.assertIn("\nRequires-Dist: xarray; extra == \"dataset\"\n", pkg_info)


if __name__ == "__main__":
    unittest.main()
