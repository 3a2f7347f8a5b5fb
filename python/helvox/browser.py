"""A page seen as a person sees it: headless Chromium, a screenshot and the DOM after load.

The browser runs with a fresh profile in a temporary directory, without
sandbox, GPU, network services or first-run dialogs, so it works the same
as root in a container and never reaches the network.
"""

import os
import shutil
import subprocess
import tempfile

CANDIDATES = ("chromium", "chromium-browser", "google-chrome")
FLAGS = (
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--hide-scrollbars",
)


def find_browser():
    """Path of a Chromium-like browser, or None."""
    for name in CANDIDATES:
        path = shutil.which(name)
        if path:
            return path
    for path in ("/usr/bin/chromium",):
        if os.access(path, os.X_OK):
            return path
    return None


def _run(browser, args, timeout):
    profile = tempfile.mkdtemp(prefix="helvox-chromium-")
    try:
        return subprocess.run(
            [browser, *FLAGS, "--user-data-dir=" + profile, *args],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            timeout=timeout, text=True, errors="replace",
        )
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def _url(page):
    return "file://" + os.path.abspath(page)


def screenshot(browser, page, png, width=1280, height=2400, timeout=120):
    """Screenshot of PAGE (a file) into PNG; returns the browser's CompletedProcess."""
    return _run(browser, ["--screenshot=" + os.path.abspath(png),
                          "--window-size=%d,%d" % (width, height), _url(page)], timeout)


def dump_dom(browser, page, timeout=120):
    """The DOM of PAGE after its load event, as HTML text."""
    result = _run(browser, ["--dump-dom", "--virtual-time-budget=5000", _url(page)], timeout)
    if result.returncode != 0:
        raise RuntimeError("%s --dump-dom ended with status %d: %s"
                           % (browser, result.returncode, result.stderr.strip()[-500:]))
    return result.stdout
