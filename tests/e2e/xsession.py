"""A program under its own Xvfb, driven only by X input (xdotool) and watched
through screenshots (ImageMagick import): what a user does and sees.

Every wait polls for a window or a file with a deadline; nothing sleeps a
fixed time and hopes."""

import os
import re
import shutil
import subprocess
import time


class StepFailed(Exception):
    """A step of a scenario did not happen; the message says which, what was
    expected and where its screenshot is."""


def require_tools(*names):
    missing = [n for n in names if shutil.which(n) is None]
    if missing:
        raise StepFailed("missing tools: " + ", ".join(missing) +
                         " (scripts/install-deps.sh installs them)")


class Display:
    """An Xvfb server on a free display number (-displayfd picks it)."""

    def __init__(self, width=1920, height=1080):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        if not number.strip():
            self.proc.kill()
            raise StepFailed("Xvfb did not start")
        self.name = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()

    # --- X queries and input -------------------------------------------------

    def run(self, *args, check=True):
        r = subprocess.run(list(args), env=self.env, capture_output=True, text=True, timeout=30)
        if check and r.returncode != 0:
            raise StepFailed(f"{' '.join(args)} failed: {r.stderr.strip()}")
        return r.stdout

    def windows(self, title):
        """Ids of the visible windows whose whole title is `title`."""
        out = self.run("xdotool", "search", "--onlyvisible", "--name",
                       "^" + re.escape(title) + "$", check=False)
        return [int(w) for w in out.split()]

    def geometry(self, window):
        out = self.run("xdotool", "getwindowgeometry", "--shell", str(window))
        g = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])

    def click(self, x, y, button=1):
        self.run("xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button))

    def keys(self, *keys):
        self.run("xdotool", "key", "--delay", "40", *keys)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "30", text)

    def shot(self, path, window=None):
        target = "root" if window is None else str(window)
        self.run("import", "-display", self.name, "-window", target, path)
        return path


def wait_for(what, predicate, timeout, shot=None):
    """Polls `predicate` until it returns something true; raises StepFailed
    naming `what` when `timeout` seconds pass first."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            where = f" (screenshot {shot()})" if shot else ""
            raise StepFailed(f"waited {timeout:g} s for {what}{where}")
        time.sleep(0.05)


class CompareFailed(StepFailed):
    """Two pictures could not be compared: a failure, never "they differ"."""


def pixels_differ(a, b):
    """Number of pixels that differ between two pictures of one size. Raises
    CompareFailed, with compare's own words, when there is no count (pictures
    of different sizes, a picture missing or unreadable)."""
    r = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True,
                       text=True, timeout=30)
    said = (r.stderr or r.stdout).strip()
    text = said.split()[0] if said else ""
    try:
        # compare exits 0 (alike) or 1 (different) with a count; 2 is an error.
        if r.returncode not in (0, 1):
            raise ValueError(said)
        return int(float(text))
    except ValueError:
        raise CompareFailed(f"compare could not compare {a} with {b}: "
                            f"{said or 'no output'} (exit status {r.returncode})") from None
