#!/usr/bin/python3
"""Times the whole `kelmodex-cli histogram` process on a long data logger export against
pandas.read_csv (Time and the channel) plus numpy (central velocity, the same bins, the zones),
run in this process with the imports done before any timing. Both sides run alternately, several
times, in the same run; the medians and their ratio are printed, and the CLI's zones and bins are
checked against numpy's.

The export: 20 minutes of four damper channels at 1 kHz (about 50 MB), every cell quoted,
metadata lines above the header row and a units row below it.

Run with Debian's python (pandas: apt-get install python3-pandas):
    /usr/bin/python3 bench/track_vs_pandas.py --cli build-release/tools/kelmodex-cli
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import pandas as pd

CHANNEL = "Damper Pos FL"
METADATA = [
    '"Format","Data logger CSV export"',
    '"Venue","Benchmark circuit"',
    '"Vehicle","Benchmark car"',
    '"Driver","Benchmark"',
    '"Sample Rate","1000","Hz"',
]
HEADER = '"Time","Damper Pos FL","Damper Pos FR","Damper Pos RL","Damper Pos RR"'
UNITS = '"s","mm","mm","mm","mm"'
# SI defaults of the histogram: bin, knee, range in m/s.
BIN, KNEE, RANGE = 0.01, 0.05, 0.25


def write_export(path, seconds=20 * 60, rate=1000):
    rng = np.random.default_rng(22)
    t = np.arange(seconds * rate) / rate
    w = 2 * np.pi
    with open(path, "w", newline="\n") as out:
        out.write("\n".join(METADATA + [HEADER, UNITS]) + "\n")
        chunk = 100_000
        for start in range(0, t.size, chunk):
            tc = t[start:start + chunk]
            cols = [tc]
            for c in range(4):
                cols.append(30 + 8 * np.sin(w * 0.05 * tc + c) + 2.5 * np.sin(w * 2.7 * tc + 0.7 * c)
                            + 0.6 * np.sin(w * 15.3 * tc + 1.3 * c) + 0.08 * (rng.random(tc.size) - 0.5))
            table = np.column_stack(cols)
            np.savetxt(out, table, fmt=['"%.3f"'] + ['"%.3f"'] * 4, delimiter=",")


def pandas_histogram(path):
    """What the CLI computes, with pandas and numpy: zones, bins, below/above, means, rate."""
    skip = list(range(len(METADATA))) + [len(METADATA) + 1]  # metadata lines and the units row
    frame = pd.read_csv(path, skiprows=skip, usecols=["Time", CHANNEL], dtype=np.float64)
    t = frame["Time"].to_numpy()
    x = frame[CHANNEL].to_numpy() * 0.001  # mm to m
    v = np.empty_like(x)
    v[1:-1] = (x[2:] - x[:-2]) / (t[2:] - t[:-2])
    v[0] = (x[1] - x[0]) / (t[1] - t[0])
    v[-1] = (x[-1] - x[-2]) / (t[-1] - t[-2])
    n = int(round(RANGE / BIN))
    k = np.floor(v / BIN)
    inside = (k >= -n) & (k < n)
    counts = np.bincount((k[inside] + n).astype(np.int64), minlength=2 * n)
    total = v.size
    pct = lambda c: 100.0 * c / total
    result = {
        "samples": total,
        "rate": 1.0 / np.median(np.diff(t)),
        "bins": pct(counts),
        "below": pct(np.count_nonzero(k < -n)),
        "above": pct(np.count_nonzero(k >= n)),
        "zones": {
            "still": pct(np.count_nonzero(v == 0)),
            "compression-low": pct(np.count_nonzero((v > 0) & (v < KNEE))),
            "compression-high": pct(np.count_nonzero(v >= KNEE)),
            "rebound-low": pct(np.count_nonzero((v < 0) & (v > -KNEE))),
            "rebound-high": pct(np.count_nonzero(v <= -KNEE)),
        },
        "mean compression": v[v > 0].mean() if np.any(v > 0) else 0.0,
        "mean rebound": -v[v < 0].mean() if np.any(v < 0) else 0.0,
    }
    return result


def run_cli(cli, path):
    done = subprocess.run([cli, "histogram", "--log", path, "--channel", CHANNEL, "--units", "si"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit(f"kelmodex-cli histogram failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def compare(cli_text, ref):
    """Differences between the CLI's lines and numpy's figures; empty when they agree."""
    problems = []
    bins = []
    close = lambda a, b: abs(a - b) <= 1e-9 * max(1.0, abs(b))
    for line in cli_text.splitlines():
        f = line.split("\t")
        if f[0] == "samples" and int(f[1]) != ref["samples"]:
            problems.append(f"samples {f[1]} != {ref['samples']}")
        elif f[0] == "zone" and not close(float(f[2]), ref["zones"][f[1]]):
            problems.append(f"zone {f[1]} {f[2]} != {ref['zones'][f[1]]}")
        elif f[0] in ("below", "above") and not close(float(f[1]), ref[f[0]]):
            problems.append(f"{f[0]} {f[1]} != {ref[f[0]]}")
        elif f[0] == "bin":
            bins.append(float(f[3]))
        elif f[0] == "mean" and not close(float(f[2]), ref["mean " + f[1]]):
            problems.append(f"mean {f[1]} {f[2]} != {ref['mean ' + f[1]]}")
        elif f[0] == "rate" and not close(float(f[1]), ref["rate"]):
            problems.append(f"rate {f[1]} != {ref['rate']}")
    if len(bins) != len(ref["bins"]):
        problems.append(f"{len(bins)} bins != {len(ref['bins'])}")
    else:
        problems += [f"bin {i}: {a} != {b}" for i, (a, b) in enumerate(zip(bins, ref["bins"]))
                     if not close(a, b)]
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cli", default="build-release/tools/kelmodex-cli", help="the kelmodex-cli to time")
    parser.add_argument("--repeats", type=int, default=7)
    parser.add_argument("--log", help="an existing export to use instead of writing one")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="kelmodex_pandas_") as folder:
        path = args.log or os.path.join(folder, "long_export.csv")
        if not args.log:
            write_export(path)
        print(f"export: {path}, {os.path.getsize(path) / 1e6:.1f} MB")

        # One untimed run of each warms the page cache and checks that both compute the same.
        problems = compare(run_cli(args.cli, path), pandas_histogram(path))
        for p in problems[:10]:
            print("differs:", p)
        cli_times, pandas_times = [], []
        for _ in range(args.repeats):
            start = time.perf_counter()
            run_cli(args.cli, path)
            cli_times.append(time.perf_counter() - start)
            start = time.perf_counter()
            pandas_histogram(path)
            pandas_times.append(time.perf_counter() - start)

    cli = statistics.median(cli_times)
    ref = statistics.median(pandas_times)
    print(f"kelmodex-cli histogram (whole process): median {cli * 1000:.1f} ms "
          f"of {args.repeats} ({', '.join(f'{x * 1000:.0f}' for x in cli_times)})")
    print(f"pandas.read_csv + numpy (in-process):  median {ref * 1000:.1f} ms "
          f"of {args.repeats} ({', '.join(f'{x * 1000:.0f}' for x in pandas_times)})")
    print(f"ratio cli / pandas: {cli / ref:.3f} (at most 0.333 wanted)")
    print("results agree" if not problems else f"results differ in {len(problems)} places")
    return 0 if not problems and cli <= ref / 3 else 1


if __name__ == "__main__":
    sys.exit(main())
