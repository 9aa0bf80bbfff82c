#!/usr/bin/env python3
"""The Debian package as a user gets it, without installing it on this machine:
from a Release build (the flags scripts/run.sh builds with: link-time
optimisation, one-definition violations as errors), cpack builds it once,
dpkg-deb -x unpacks it into a temporary root, and the program starts from
there under Xvfb with HOME and XDG_DATA_HOME in a temporary folder. Checks: the files a desktop needs are in place, both windows
open, the per-user folder is made with the data files, Plot and Export #
write only there, and no installed file changes.

Usage: package_test.py --build BUILD_DIR --shots DIR"""

import argparse
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scenario import CONTROLS, MAIN, MAIN_SIZE, CHART  # noqa: E402
from xsession import Display, StepFailed, require_tools, wait_for  # noqa: E402


def checksums(root):
    sums = {}
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                sums[path] = "link:" + os.readlink(path)
                continue
            with open(path, "rb") as f:
                sums[path] = hashlib.sha256(f.read()).hexdigest()
    return sums


def listing(root, skip):
    out = set()
    for folder, _, files in os.walk(root):
        if folder == skip or folder.startswith(skip + os.sep):
            continue
        out.update(os.path.join(folder, f) for f in files)
    return out


def shipped_build(build):
    """Why BUILD is not built as users build kelmodex (Release: link-time optimisation,
    one-definition violations as errors), or "" when it is."""
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            cache = f.read()
    except OSError as e:
        return f"no CMakeCache.txt in {build} ({e})"
    if "CMAKE_BUILD_TYPE:STRING=Release\n" not in cache:
        return f"{build} is not a Release build (configure it with -DCMAKE_BUILD_TYPE=Release)"
    try:
        with open(os.path.join(build, "compile_commands.json")) as f:
            commands = f.read()
    except OSError as e:
        return f"no compile_commands.json in {build} ({e})"
    for flag in ("-flto", "-Werror=odr"):
        if flag not in commands:
            return f"{build} compiles without {flag}, unlike the Release build users get"
    return ""


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", required=True)
    p.add_argument("--shots", required=True)
    args = p.parse_args()
    require_tools("cpack", "dpkg-deb", "Xvfb", "xdotool", "import")
    shots = os.path.abspath(args.shots)
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    tmp = tempfile.mkdtemp(prefix="kelmodex-pkg-")
    x = None
    proc = None
    step = ["build the package"]

    def fail(expected):
        where = ""
        if x is not None:
            where = "; screenshot " + x.shot(os.path.join(shots, "FAILED.png"))
        raise StepFailed(f"{step[0]}: {expected}{where}")

    try:
        why = shipped_build(args.build)
        if why:
            fail(f"a build with the flags users get: {why}")
        # The package, built once.
        out = os.path.join(tmp, "deb")
        r = subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=args.build,
                           capture_output=True, text=True, timeout=240)
        debs = glob.glob(os.path.join(out, "kelmodex_*.deb"))
        if r.returncode != 0 or len(debs) != 1:
            fail(f"cpack -G DEB to make one kelmodex_*.deb; it said:\n{r.stdout}{r.stderr}")
        deb = debs[0]
        control = subprocess.run(["dpkg-deb", "-f", deb], capture_output=True, text=True).stdout
        print(control, flush=True)
        depends = next((l for l in control.splitlines() if l.startswith("Depends:")), "")
        for lib in ("libqt6widgets6", "libmatio11", "libqcustomplot2.1-qt6", "libc6"):
            if lib not in depends:
                fail(f"Depends computed from the linked libraries to name {lib}: '{depends}'")

        step[0] = "unpack"
        root = os.path.join(tmp, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        usr = os.path.join(root, "usr")
        share = os.path.join(usr, "share", "kelmodex")
        needed = ["bin/kelmodex", "bin/kelmodex-cli", "share/applications/kelmodex.desktop",
                  "share/icons/hicolor/scalable/apps/kelmodex.svg",
                  "share/icons/hicolor/48x48/apps/kelmodex.png",
                  "share/icons/hicolor/256x256/apps/kelmodex.png",
                  "share/kelmodex/kelmodex_interface_v22.mat",
                  "share/kelmodex/data/export.txt"]
        for rel in needed:
            if not os.path.isfile(os.path.join(usr, rel)):
                fail(f"the package to hold usr/{rel}")
        for folder, _, files in os.walk(share):
            for name in files:
                mode = os.stat(os.path.join(folder, name)).st_mode & 0o777
                if mode & 0o222:
                    fail(f"installed data files read-only, {name} has mode {mode:o}")
        with open(os.path.join(usr, "share/applications/kelmodex.desktop")) as f:
            entry = dict(l.strip().split("=", 1) for l in f if "=" in l)
        if entry.get("Categories") != "Science;Engineering;" or not entry.get("Comment"):
            fail(f"a desktop entry with a comment and categories Science;Engineering;: {entry}")
        installed = checksums(root)

        step[0] = "start from the package"
        home = os.path.join(tmp, "home")
        xdg = os.path.join(tmp, "xdg")
        os.makedirs(home)
        x = Display()
        env = dict(x.env, HOME=home, XDG_DATA_HOME=xdg, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        # As the desktop entry starts it: its Exec line, found on PATH, in the home folder.
        env["PATH"] = os.path.join(usr, "bin") + os.pathsep + env.get("PATH", "")
        home_before = listing(home, xdg)
        log = open(os.path.join(shots, "program.log"), "w")
        proc = subprocess.Popen([entry["Exec"]], cwd=home, env=env, stdout=log,
                                stderr=subprocess.STDOUT)

        def window(title, size=None):
            def find():
                if proc.poll() is not None:
                    fail(f"the program running; it ended with status {proc.returncode}, "
                         f"output in {log.name}")
                for w in x.windows(title):
                    if size is None or x.geometry(w)[2:] == size:
                        return w
                return None
            return wait_for(f"the window '{title}'", find, 30,
                            lambda: x.shot(os.path.join(shots, "FAILED.png")))
        main_window = window(MAIN, MAIN_SIZE)
        window(CHART)
        x.shot(os.path.join(shots, "01_started.png"))

        step[0] = "per-user folder"
        user = os.path.join(xdg, "kelmodex")
        for rel in ("kelmodex_interface_v22.mat", "kelmodex_matrix_2008_v22.mat",
                    "data/export.txt", "data/import_sample.txt", ".kelmodex-copied"):
            if not os.path.isfile(os.path.join(user, rel)):
                fail(f"the first start to copy {rel} into {user}")

        step[0] = "Plot and Export #"
        export = os.path.join(user, "data", "export.txt")
        size_before = os.path.getsize(export)

        def at(control):
            left, bottom, width, height = CONTROLS[control]
            wx, wy, _, h = x.geometry(main_window)
            return wx + left - 1 + width // 2, wy + h - (bottom - 1) - height + height // 2
        x.click(*at("Plot"))
        x.click(*at("Export #"))
        try:
            wait_for("export.txt to grow", lambda: os.path.getsize(export) > size_before, 20)
        except StepFailed:
            fail(f"Plot and Export # to append to {export}")
        x.shot(os.path.join(shots, "02_plot_export.png"))
        if x.windows("kelmodex"):
            fail("no message box after Plot and Export #")
        x.click(*at("EXIT"))
        try:
            status = proc.wait(10)
        except subprocess.TimeoutExpired:
            fail("the program to end after EXIT")
        if status != 0:
            fail(f"exit status 0, got {status} (output in {log.name})")

        step[0] = "nothing written elsewhere"
        if checksums(root) != installed:
            changed = [k for k, v in checksums(root).items() if installed.get(k) != v]
            fail(f"the installed files unchanged; changed: {changed}")
        extra = listing(home, xdg) - home_before
        extra = {f for f in extra if "/.config/" not in f and "/.cache/" not in f}
        if extra:
            fail(f"nothing written outside the per-user folder, found {sorted(extra)}")
        print("package test passed:", os.path.basename(deb), flush=True)
        return 0
    except StepFailed as e:
        print(f"FAILED: {e}", file=sys.stderr)
        return 1
    finally:
        if proc is not None and proc.poll() is None:
            proc.kill()
            proc.wait()
        if x is not None:
            x.close()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
