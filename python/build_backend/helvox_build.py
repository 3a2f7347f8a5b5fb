"""The build backend of the helvox Python package (PEP 517, PEP 660).

pip builds a package in an isolated environment into which it first installs
the backend the package names; a backend from an index (setuptools, flit)
cannot be had on a machine without network access, and Debian's own
setuptools is not visible inside that environment. This backend lives in the
source tree (pyproject.toml names it through "backend-path") and needs only
the standard library, so that

    pip install ./python

works offline. It reads the [project] table of pyproject.toml and builds a
pure-Python wheel of the package directory, a source distribution, or an
editable wheel (a .pth file pointing at the source tree).
"""

import base64
import gzip
import hashlib
import io
import os
import re
import tarfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Wheels and sdists carry this fixed time (the earliest a zip file can hold),
# so that two builds of the same sources give the same bytes.
EPOCH = (1980, 1, 1, 0, 0, 0)
EPOCH_SECONDS = 315532800


def _load_toml(path):
    try:
        import tomllib
    except ImportError:  # Python before 3.11
        try:
            import tomli as tomllib
        except ImportError:
            raise RuntimeError(
                "reading %s needs Python 3.11 or the tomli module (Debian: python3-tomli)" % path
            ) from None
    with open(path, "rb") as f:
        return tomllib.load(f)


def _project():
    """The [project] table, with the fields this backend relies on checked."""
    path = os.path.join(ROOT, "pyproject.toml")
    project = _load_toml(path).get("project", {})
    for key in ("name", "version"):
        if not isinstance(project.get(key), str) or not project[key]:
            raise RuntimeError("%s: [project] needs a %r" % (path, key))
    if not re.fullmatch(r"[A-Za-z0-9]+(?:[._-][A-Za-z0-9]+)*", project["name"]):
        raise RuntimeError("%s: %r is no distribution name" % (path, project["name"]))
    return project


def _dist_name(project):
    """The name as wheel and sdist file names write it."""
    return re.sub(r"[-_.]+", "_", project["name"]).lower()


def _package_dirs(project):
    """Top-level package directories: those named in [tool.helvox_build] packages,
    by default the one of the distribution's own name."""
    tool = _load_toml(os.path.join(ROOT, "pyproject.toml")).get("tool", {})
    names = tool.get("helvox_build", {}).get("packages", [_dist_name(project)])
    for name in names:
        if not os.path.isfile(os.path.join(ROOT, name, "__init__.py")):
            raise RuntimeError("package %r has no %s/__init__.py under %s" % (name, name, ROOT))
    return names


def _package_files(packages):
    """(path in the archive, path on disk) of every file of the packages, in
    name order; compiled files and caches are left out."""
    files = []
    for name in packages:
        for top, dirs, names in os.walk(os.path.join(ROOT, name)):
            dirs[:] = sorted(d for d in dirs if d != "__pycache__")
            for n in sorted(names):
                if n.endswith((".pyc", ".pyo")):
                    continue
                disk = os.path.join(top, n)
                files.append((os.path.relpath(disk, ROOT).replace(os.sep, "/"), disk))
    return files


def _metadata(project):
    """The core metadata (version 2.1) as text: the METADATA of a wheel and
    the PKG-INFO of an sdist."""
    lines = [
        "Metadata-Version: 2.1",
        "Name: %s" % project["name"],
        "Version: %s" % project["version"],
    ]
    if project.get("description"):
        lines.append("Summary: %s" % project["description"])
    if project.get("requires-python"):
        lines.append("Requires-Python: %s" % project["requires-python"])
    for url_name, url in sorted(project.get("urls", {}).items()):
        lines.append("Project-URL: %s, %s" % (url_name, url))
    for classifier in project.get("classifiers", []):
        lines.append("Classifier: %s" % classifier)
    for requirement in project.get("dependencies", []):
        lines.append("Requires-Dist: %s" % requirement)
    for extra, requirements in sorted(project.get("optional-dependencies", {}).items()):
        lines.append("Provides-Extra: %s" % extra)
        for requirement in requirements:
            # A marker of the requirement's own joins the extra's with "and".
            req, _, marker = requirement.partition(";")
            condition = 'extra == "%s"' % extra
            if marker.strip():
                condition = "(%s) and %s" % (marker.strip(), condition)
            lines.append("Requires-Dist: %s; %s" % (req.strip(), condition))
    body = ""
    readme = project.get("readme")
    if isinstance(readme, str):
        with open(os.path.join(ROOT, readme), encoding="utf-8") as f:
            body = f.read()
        kind = "text/markdown" if readme.lower().endswith(".md") else "text/plain"
        lines.append("Description-Content-Type: %s" % kind)
    return "\n".join(lines) + "\n\n" + body


def _entry_points(project):
    sections = []
    for group, table in (
        ("console_scripts", project.get("scripts", {})),
        ("gui_scripts", project.get("gui-scripts", {})),
    ):
        if table:
            sections.append(
                "[%s]\n" % group + "".join("%s = %s\n" % kv for kv in sorted(table.items()))
            )
    return "\n".join(sections)


def _dist_info_files(project):
    """Name of the .dist-info directory and its files (name -> text), RECORD aside."""
    dist_info = "%s-%s.dist-info" % (_dist_name(project), project["version"])
    files = {
        "METADATA": _metadata(project),
        "WHEEL": "Wheel-Version: 1.0\nGenerator: helvox_build\nRoot-Is-Purelib: true\n"
        "Tag: py3-none-any\n",
    }
    entry_points = _entry_points(project)
    if entry_points:
        files["entry_points.txt"] = entry_points
    return dist_info, files


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d\n" % (name, digest, len(data))


def _write_wheel(wheel_directory, project, contents):
    """Writes the wheel of CONTENTS ((name in the archive, bytes), in order)
    and the .dist-info; returns its file name."""
    dist_info, info = _dist_info_files(project)
    entries = list(contents) + [
        ("%s/%s" % (dist_info, n), text.encode("utf-8")) for n, text in sorted(info.items())
    ]
    record_name = "%s/RECORD" % dist_info
    record = "".join(_record_line(n, data) for n, data in entries) + "%s,,\n" % record_name
    entries.append((record_name, record.encode("utf-8")))
    name = "%s-%s-py3-none-any.whl" % (_dist_name(project), project["version"])
    os.makedirs(wheel_directory, exist_ok=True)
    target = os.path.join(wheel_directory, name)
    partial = target + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
        for n, data in entries:
            zi = zipfile.ZipInfo(n, EPOCH)
            zi.external_attr = 0o644 << 16
            zi.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(zi, data)
    # A wheel appears under its own name only when it is whole.
    os.replace(partial, target)
    return name


def _read(path):
    with open(path, "rb") as f:
        return f.read()


# PEP 517 hooks. Nothing has to be installed before building.


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def get_requires_for_build_editable(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    project = _project()
    dist_info, files = _dist_info_files(project)
    target = os.path.join(metadata_directory, dist_info)
    os.makedirs(target, exist_ok=True)
    for n, text in files.items():
        with open(os.path.join(target, n), "w", encoding="utf-8") as f:
            f.write(text)
    return dist_info


prepare_metadata_for_build_editable = prepare_metadata_for_build_wheel


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    project = _project()
    files = _package_files(_package_dirs(project))
    return _write_wheel(wheel_directory, project, [(n, _read(disk)) for n, disk in files])


def build_editable(wheel_directory, config_settings=None, metadata_directory=None):
    """A wheel whose only content is a .pth file that puts the source tree on
    sys.path: changes to the sources show without installing again."""
    project = _project()
    _package_dirs(project)
    pth = ("__editable__.%s.pth" % _dist_name(project), (ROOT + "\n").encode("utf-8"))
    return _write_wheel(wheel_directory, project, [pth])


def build_sdist(sdist_directory, config_settings=None):
    project = _project()
    base = "%s-%s" % (_dist_name(project), project["version"])
    members = [("pyproject.toml", os.path.join(ROOT, "pyproject.toml"))]
    readme = project.get("readme")
    if isinstance(readme, str):
        members.append((readme, os.path.join(ROOT, readme)))
    backend = os.path.abspath(__file__)
    members.append((os.path.relpath(backend, ROOT).replace(os.sep, "/"), backend))
    members += _package_files(_package_dirs(project))
    name = base + ".tar.gz"
    os.makedirs(sdist_directory, exist_ok=True)
    target = os.path.join(sdist_directory, name)
    partial = target + ".part"

    def add(tar, arcname, data):
        ti = tarfile.TarInfo("%s/%s" % (base, arcname))
        ti.size = len(data)
        ti.mtime = EPOCH_SECONDS
        ti.mode = 0o644
        tar.addfile(ti, io.BytesIO(data))

    # The gzip header carries no time and no name either.
    with open(partial, "wb") as raw, gzip.GzipFile("", "wb", fileobj=raw, mtime=0) as gz:
        with tarfile.open(fileobj=gz, mode="w", format=tarfile.PAX_FORMAT) as tar:
            add(tar, "PKG-INFO", _metadata(project).encode("utf-8"))
            for arcname, disk in members:
                add(tar, arcname, _read(disk))
    os.replace(partial, target)
    return name
