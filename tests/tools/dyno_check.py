#!/usr/bin/env python3
"""An independent analysis of a raw dynamometer run with numpy, compared with kelmodex-cli
dyno-run on the same file.

usage: dyno_check.py CLI RUNFILE si|us

Reads the run itself (key: value lines, the Units line, the column row, any of the three
separators), finds the cycles by the turning points of the position and the crossings of each
cycle's own mean, groups cycles of one period (within 5 %) into speeds, leaves out each speed's
settling cycle, and takes per cycle the peak velocity 2 pi A / T (A half the swing between the
cycle's extremes), the mean force over +-3 % of the period around the crossings of the mean
going up and going down, and the loop integral of F dx by numpy's trapezoid. The gas force is
the straight line through the two slowest speeds' forces taken to zero velocity, per direction,
then the mean. Exits 1 naming every number that differs from the CLI's by more than the
required accuracy (gas 3 % or 5 N, peak velocity 1 %, forces 2 % + 5 N, energy 3 %).
"""
import subprocess
import sys

import numpy as np

METRES_PER_INCH = 0.0254
NEWTONS_PER_POUND = 4.45374


def read_run(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    metres, newtons = 0.001, 1.0
    header = None
    for i, line in enumerate(lines):
        cells = None
        for sep in (",", "\t", ";"):
            parts = [c.strip().strip('"').strip().lower() for c in line.split(sep)]
            if "time" in parts:
                cells, separator = parts, sep
                break
        if cells:
            header = i
            break
        key, _, value = line.partition(":")
        if key.strip().lower() == "units":
            p, f = [v.strip().lower() for v in value.split(",")]
            metres = {"mm": 0.001, "m": 1.0, "in": METRES_PER_INCH}[p]
            newtons = {"n": 1.0, "lbs": NEWTONS_PER_POUND, "lb": NEWTONS_PER_POUND}[f]
    if header is None:
        raise SystemExit("no column row in " + path)
    ti = cells.index("time")
    pi = cells.index("position") if "position" in cells else cells.index("displacement")
    fi = cells.index("force")
    data = np.loadtxt([l for l in lines[header + 1:] if l.strip()], delimiter=separator,
                      usecols=(ti, pi, fi), ndmin=2)
    return data[:, 0], data[:, 1] * metres, data[:, 2] * newtons


def cycles_of(t, x):
    # Turning points with a hysteresis of a tenth of the range so that only whole swings count:
    # found on every eighth sample, then each extreme looked for among its neighbours.
    h = 0.1 * (x.max() - x.min())
    step = 8
    xd = x[::step]
    turns = _turns(xd, h)
    refined = []
    for i, peak in turns:
        a, b = max(0, i * step - step), min(len(x), i * step + step + 1)
        j = a + (np.argmax(x[a:b]) if peak else np.argmin(x[a:b]))
        refined.append((j, peak))
    return _cycles(t, x, refined)


def _turns(x, h):
    turns = []  # (index, is_peak)
    lo = hi = 0
    state = 0
    for i in range(1, len(x)):
        if state >= 0 and x[i] > x[hi]:
            hi = i
        if state <= 0 and x[i] < x[lo]:
            lo = i
        if state == 0 and x[hi] - x[lo] > h:
            state = 1 if hi > lo else -1
            turns.append((lo, False) if state == 1 else (hi, True))
        elif state == 1 and x[hi] - x[i] > h:
            turns.append((hi, True))
            state, lo = -1, i
        elif state == -1 and x[i] - x[lo] > h:
            turns.append((lo, False))
            state, hi = 1, i
    if state == 1 and x[hi] - x[lo] > h:
        turns.append((hi, True))
    return turns


def _cycles(t, x, turns):
    rises = [(a, b) for (a, pa), (b, pb) in zip(turns, turns[1:]) if not pa and pb]

    def crossing(a, b, level):
        seg = x[a:b + 1]
        k = np.nonzero((seg[:-1] <= level) & (seg[1:] > level))[0]
        if len(k) == 0:
            return None
        k = a + k[0]
        return t[k] + (level - x[k]) / (x[k + 1] - x[k]) * (t[k + 1] - t[k])

    out = []
    for (a0, b0), (a1, b1) in zip(rises, rises[1:]):
        rough0 = crossing(a0, b0, 0.5 * (x[a0] + x[b0]))
        rough1 = crossing(a1, b1, 0.5 * (x[a1] + x[b1]))
        if rough0 is None or rough1 is None:
            continue
        m = (t >= rough0) & (t <= rough1)
        level = np.trapz(x[m], t[m]) / (t[m][-1] - t[m][0])
        ts, te = crossing(a0, b0, level), crossing(a1, b1, level)
        if ts is None or te is None:
            continue
        out.append((ts, te, level))
    return out


def analyse(t, x, F):
    cycles = []
    for ts, te, level in cycles_of(t, x):
        T = te - ts
        m = (t >= ts) & (t <= te)
        xs, fs, tt = x[m], F[m], t[m]
        A = 0.5 * (xs.max() - xs.min())
        k = np.nonzero((xs[:-1] > level) & (xs[1:] <= level))[0][0]
        td = tt[k] + (level - xs[k]) / (xs[k + 1] - xs[k]) * (tt[k + 1] - tt[k])
        up = F[np.abs(t - ts) <= 0.03 * T].mean()
        down = F[np.abs(t - td) <= 0.03 * T].mean()
        energy = np.trapz(fs, xs)
        cycles.append(dict(ts=ts, T=T, v=2 * np.pi * A / T, c=up, r=down, e=energy))
    speeds, group = [], []
    for c in cycles + [None]:
        if c is not None and group and abs(c["T"] - group[-1]["T"]) <= 0.05 * group[-1]["T"] \
                and abs(c["ts"] - (group[-1]["ts"] + group[-1]["T"])) <= 0.01 * c["T"]:
            group.append(c)
            continue
        if len(group) >= 3:
            g = group[1:]
            speeds.append({k: np.mean([c[k] for c in g]) for k in ("v", "c", "r", "e")})
        group = [c] if c is not None else []
    speeds.sort(key=lambda s: s["v"])
    s1, s2 = speeds[0], speeds[1]
    c0 = s1["c"] - s1["v"] * (s2["c"] - s1["c"]) / (s2["v"] - s1["v"])
    r0 = s1["r"] - s1["v"] * (s2["r"] - s1["r"]) / (s2["v"] - s1["v"])
    gas = 0.5 * (c0 + r0)
    for s in speeds:
        s["c"] -= gas
        s["r"] -= gas
    return gas, speeds


def main():
    cli, run, units = sys.argv[1], sys.argv[2], sys.argv[3]
    out = subprocess.run([cli, "dyno-run", run, "--units", units], capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit("kelmodex-cli failed: " + out.stderr)
    vf = METRES_PER_INCH if units == "us" else 1.0
    ff = NEWTONS_PER_POUND if units == "us" else 1.0
    rows = [l.split("\t") for l in out.stdout.splitlines()]
    cli_gas = float(rows[0][1]) * ff
    cli_speeds = [[float(c) for c in r[1:]] for r in rows[1:]]
    gas, speeds = analyse(*read_run(run))
    bad = []
    if abs(cli_gas - gas) > max(0.03 * abs(gas), 5):
        bad.append("gas %g N against %g N" % (cli_gas, gas))
    if len(cli_speeds) != len(speeds):
        bad.append("%d speeds against %d" % (len(cli_speeds), len(speeds)))
    for i, (c, s) in enumerate(zip(cli_speeds, speeds)):
        v, fc, fr, e = c[0] * vf, c[1] * ff, c[2] * ff, c[3]
        if abs(v - s["v"]) > 0.01 * s["v"]:
            bad.append("speed %d: peak velocity %g against %g m/s" % (i, v, s["v"]))
        if abs(fc - s["c"]) > 0.02 * abs(s["c"]) + 5:
            bad.append("speed %d: compression force %g against %g N" % (i, fc, s["c"]))
        if abs(fr - s["r"]) > 0.02 * abs(s["r"]) + 5:
            bad.append("speed %d: rebound force %g against %g N" % (i, fr, s["r"]))
        if abs(e - s["e"]) > 0.03 * abs(s["e"]):
            bad.append("speed %d: energy %g against %g J" % (i, e, s["e"]))
    if bad:
        print("\n".join(bad))
        return 1
    print("agree: gas %g N, %d speeds" % (gas, len(speeds)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
