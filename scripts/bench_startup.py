#!/usr/bin/env python3
"""Start-up of kelmodex under Xvfb: the time from starting the process until
both its windows are shown, and its peak memory then (VmHWM). Prints one
line per run: "<seconds>\t<peak KiB>".

Usage: bench_startup.py PROGRAM DATA_FOLDER RUNS"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xsession import Display, wait_for  # noqa: E402


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def main():
    program, data, runs = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    x = Display()
    tmp = tempfile.mkdtemp(prefix="kelmodex-bench-")
    work = os.path.join(tmp, "work")
    shutil.copytree(data, work)
    try:
        for _ in range(runs):
            started = time.monotonic()
            proc = subprocess.Popen([program], cwd=work, env=dict(x.env, HOME=tmp),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for("both windows", lambda: x.windows("Norrsten Racing") and
                     x.windows("Damper Curve Comparison"), 60)
            shown = time.monotonic() - started
            print(f"{shown:.4f}\t{peak_kib(proc.pid)}", flush=True)
            proc.terminate()
            proc.wait(10)
            wait_for("the windows to close", lambda: not x.windows("Norrsten Racing"), 10)
    finally:
        x.close()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
