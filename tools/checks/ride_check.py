#!/usr/bin/python3
"""An independent check of `kelmodex-cli ride`: the same quarter car written again with numpy
and scipy (DOP853 at rtol 1e-11), on the curve `kelmodex-cli curve --format full` prints.

usage: ride_check.py CLI DAMPER.mat DATA_DIR [SEED]
Runs random corners and kerbs (seeded) and prints the largest differences; exits 1 when a
figure is further than 1e-4 relative (min-tyre-load 1e-3 percentage points) or a mode or
response further than 1e-9 relative.
"""
import subprocess
import sys

import numpy as np
from scipy.integrate import solve_ivp

G = 9.80665


def curve(cli, damper, data):
    out = subprocess.run([cli, "curve", "--damper", damper, "--data", data, "--units", "si",
                          "--format", "full"], check=True, capture_output=True, text=True).stdout
    branches, name = {}, None
    for line in out.splitlines():
        if line.startswith("#"):
            name = line[1:].strip()
            branches[name] = ([], [])
        elif line.strip():
            v, f = line.split("\t")
            branches[name][0].append(float(v))
            branches[name][1].append(float(f))
    return {k: (np.array(v), np.array(f)) for k, (v, f) in branches.items()}


def force_at(v, f, g):
    # the first sample whose |v| >= g; its |F| when first, else linear from the one before
    av, af = np.abs(v), np.abs(f)
    i = int(np.argmax(av >= g))
    if i == 0:
        return af[0]
    return af[i - 1] + (af[i] - af[i - 1]) * (g - av[i - 1]) / (av[i] - av[i - 1])


def low_speed(v, f, end=0.254):
    g = end * np.arange(101) / 100
    F = np.array([force_at(v, f, x) for x in g])
    best = None
    for k in range(2, 99):
        a = np.minimum(g, g[k])
        b = np.maximum(g - g[k], 0)
        A = np.stack([a, b], axis=1)
        c, *_ = np.linalg.lstsq(A, F, rcond=None)
        sse = float(np.sum((F - A @ c) ** 2))
        if best is None or sse < best[0]:
            best = (sse, c[0])
    return best[1]


def branch_force(v, f, x):
    if v[0] != 0:
        v = np.concatenate([[0.0], v])
        f = np.concatenate([[0.0], f])
    j = int(np.searchsorted(v, x, side="right"))
    j = min(max(j, 1), len(v) - 1)
    return f[j - 1] + (f[j] - f[j - 1]) * (x - v[j - 1]) / (v[j] - v[j - 1])


def reference(branches, ms, mu, ks, kt, hz, h, length, speed, duration):
    ks, kt = ks * 1000, kt * 1000
    c = (low_speed(*branches["compression"]) + low_speed(*branches["rebound"])) / 2
    A = np.array([[0, 1, 0, 0], [-ks / ms, -c / ms, ks / ms, c / ms], [0, 0, 0, 1],
                  [ks / mu, c / mu, -(ks + kt) / mu, -c / mu]])
    lam = np.linalg.eigvals(A)
    modes = None
    if not np.any(lam.imag == 0):
        lam = sorted(lam, key=abs)
        modes = [(abs(l) / 2 / np.pi, -l.real / abs(l)) for l in (lam[0], lam[2])]
    resp = []
    for fq in hz:
        s = 2j * np.pi * fq
        M = np.array([[ms * s * s + c * s + ks, -(c * s + ks)],
                      [-(c * s + ks), mu * s * s + c * s + ks + kt]])
        zs, zu = np.linalg.solve(M, np.array([0, kt]))
        resp.append((abs(s * s * zs), abs(kt * (1 - zu))))
    W = (ms + mu) * G
    tau = length / speed
    cv, cf = branches["compression"]
    rv, rf = branches["rebound"]

    def acc(t, y):
        zr = h * (1 - np.cos(np.pi * t / tau)) / 2 if t < tau else h
        v = y[3] - y[1]
        F = branch_force(cv, cf, v) if v >= 0 else branch_force(rv, rf, -v)
        T = max(kt * (zr - y[2]), -W)
        sp = ks * (y[2] - y[0])
        return (sp + F) / ms, (-sp - F + T) / mu, T

    def rhs(t, y):
        a, b, _ = acc(t, y)
        return [y[1], a, y[3], b]

    n = int(np.floor(duration / 0.001 + 1e-9))
    t = np.arange(n + 1) * 0.001
    sol = solve_ivp(rhs, (0, t[-1]), [0, 0, 0, 0], method="DOP853", t_eval=t, rtol=1e-11,
                    atol=1e-13, max_step=tau / 20)
    a = np.array([acc(ti, sol.y[:, i]) for i, ti in enumerate(t)])
    v = sol.y[3] - sol.y[1]
    kerb = {"peak-body-acceleration": np.max(np.abs(a[:, 0])),
            "min-tyre-load": np.min(100 * (W + a[:, 2]) / W),
            "max-compression": np.max((sol.y[2] - sol.y[0]) * 1000),
            "peak-compression-velocity": max(np.max(v), 0),
            "peak-rebound-velocity": max(np.max(-v), 0)}
    return c, modes, resp, kerb


def run(cli, damper, data, ms, mu, ks, kt, hz, h, length, speed, duration):
    out = subprocess.run([cli, "ride", "--damper", damper, "--data", data, "--sprung", repr(ms),
                          "--unsprung", repr(mu), "--spring", repr(ks), "--tyre", repr(kt),
                          "--at-hz", ",".join(repr(x) for x in hz), "--kerb-height",
                          repr(h * 1000), "--kerb-length", repr(length), "--speed", repr(speed),
                          "--duration", repr(duration)],
                         check=True, capture_output=True, text=True).stdout
    c, modes, resp, kerb = None, None, [], {}
    for line in out.splitlines():
        p = line.split("\t")
        if p[0] == "damping":
            c = float(p[1])
        elif p[0] == "mode" and p[1] != "overdamped":
            modes = (modes or []) + [(float(p[2]), float(p[3]))]
        elif p[0] == "response":
            resp.append((float(p[2]), float(p[3])))
        elif p[0] == "kerb":
            kerb[p[1]] = float(p[2])
    return c, modes, resp, kerb


def rel(a, b):
    return abs(a - b) / max(abs(b), 1e-300)


def main():
    cli, damper, data = sys.argv[1:4]
    rng = np.random.default_rng(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    branches = curve(cli, damper, data)
    worst = {"c": 0, "modes": 0, "resp": 0, "kerb": 0, "tyre": 0}
    for trial in range(int(sys.argv[5]) if len(sys.argv) > 5 else 6):
        ms, mu = rng.uniform(150, 450), rng.uniform(25, 70)
        ks, kt = rng.uniform(30, 300), rng.uniform(200, 450)
        hz = list(rng.uniform(0.5, 30, 5))
        h, length, speed = rng.uniform(0.005, 0.06), rng.uniform(0.2, 2), rng.uniform(5, 40)
        duration = rng.uniform(0.5, 2.5)
        got = run(cli, damper, data, ms, mu, ks, kt, hz, h, length, speed, duration)
        ref = reference(branches, ms, mu, ks, kt, hz, h, length, speed, duration)
        worst["c"] = max(worst["c"], rel(got[0], ref[0]))
        if (got[1] is None) != (ref[1] is None):
            print("overdamped differs", trial, got[1], ref[1])
            sys.exit(1)
        if got[1]:
            for (f, z), (rf_, rz) in zip(got[1], ref[1]):
                worst["modes"] = max(worst["modes"], rel(f, rf_), rel(z, rz))
        for (b, t), (rb, rt) in zip(got[2], ref[2]):
            worst["resp"] = max(worst["resp"], rel(b, rb), rel(t, rt))
        for k, v in ref[3].items():
            if k == "min-tyre-load":
                worst["tyre"] = max(worst["tyre"], abs(got[3][k] - v))
            else:
                worst["kerb"] = max(worst["kerb"], rel(got[3][k], v))
        print(trial, "overdamped" if got[1] is None else "modes", {k: got[3][k] for k in got[3]})
    print("worst", worst)
    ok = (worst["c"] <= 1e-9 and worst["modes"] <= 1e-9 and worst["resp"] <= 1e-9 and
          worst["kerb"] <= 1e-4 and worst["tyre"] <= 1e-3)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
