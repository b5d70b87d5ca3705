"""Running the Windows build under wine: a private wine prefix that the tests
create and remove, Windows paths for files of this machine, and the programs
started the way a Windows console would start them."""

import os
import shutil
import subprocess
import tempfile
import time


def find_wine():
    """Debian's 64-bit wine loader."""
    for candidate in ("/usr/lib/wine/wine64", shutil.which("wine64"), shutil.which("wine")):
        if candidate and os.path.exists(candidate):
            return candidate
    raise RuntimeError("wine64 is not installed (Debian packages wine and wine64)")


class WinePrefix:
    """A wine prefix of its own in a temporary folder: made on entry (wineboot),
    its wineserver ended and the folder removed on exit. Nothing of wine's
    talks to a display: DISPLAY is not passed on."""

    def __init__(self):
        self.wine = find_wine()
        self.folder = None

    def environment(self, base=None):
        env = dict(base if base is not None else os.environ)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(WINEPREFIX=self.folder, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        return env

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="quintora-wine-")
        started = time.monotonic()
        subprocess.run([self.wine, "wineboot", "--init"], env=self.environment(),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300, check=False)
        # One server for the whole run, so each program starts in moments.
        subprocess.run([self.wineserver(), "-p"], env=self.environment(),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60, check=False)
        self.boot_seconds = time.monotonic() - started
        return self

    def wineserver(self):
        server = os.path.join(os.path.dirname(self.wine), "wineserver")
        return server if os.path.exists(server) else shutil.which("wineserver") or "wineserver"

    def __exit__(self, *exc):
        # Ends every wine process of this prefix, then its server.
        subprocess.run([self.wineserver(), "-k"], env=self.environment(),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60, check=False)
        shutil.rmtree(self.folder, ignore_errors=True)

    def command(self, program, *args):
        return [self.wine, program, *args]


def windows_path(path):
    """The Windows name of a file of this machine: wine's drive Z: is its root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_started(command, **options):
    """subprocess.run for a program under wine, with stdout and stderr
    captured. Under load, wine now and then fails to start a program at all:
    it ends at once with nothing written. Every program of this project
    writes something on one of the two before it ends with a failure, so a
    failed run with both empty is such a start, as is wine itself dying of
    a POSIX signal (a status below 0, which no Windows program gives) or the
    Linux loader stopping wine's own process as it ends ("Inconsistency
    detected by ld.so" on stderr, status 127); it is tried again (twice at
    most), saying so."""
    for attempt in range(3):
        completed = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   **options)
        wine_failed = (
            completed.returncode < 0
            or (completed.returncode != 0 and not completed.stdout and not completed.stderr)
            or (completed.returncode == 127
                and completed.stderr.startswith(b"Inconsistency detected by ld.so:")))
        if not wine_failed or attempt == 2:
            return completed
        print("  (wine did not start %s, status %d: tried again)"
              % (os.path.basename(command[1]), completed.returncode), flush=True)
    return completed
