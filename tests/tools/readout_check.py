#!/usr/bin/python3
"""Recomputes `kelmodex-cli readout` from `kelmodex-cli curve` on its own and compares.

usage: readout_check.py CLI DATA UNITS [readout options...] -- DAMPER [DAMPER...]

For each damper file it runs `curve --format full`, computes knee, slopes, rms, the forces
at the --at velocities and the damping ratios by its own route (Gram-Schmidt least squares
per knee, plain interpolation by search), runs `readout` with the same options and
compares every number. Prints one summary line; exit status 0 when all agree within
1e-9 relative (forces 1e-12), 1 otherwise.
"""
import math
import subprocess
import sys

POUNDS_PER_SLUG_INCH = 386.0886


def run(cmd):
    p = subprocess.run(cmd, capture_output=True, text=True)
    if p.returncode != 0:
        sys.exit("command failed (%d): %s\n%s" % (p.returncode, " ".join(cmd), p.stderr))
    return p.stdout


def branches(curve_text):
    out, current = {}, None
    for line in curve_text.splitlines():
        if line.startswith("# "):
            current = line[2:]
            out[current] = []
        else:
            v, f = line.split("\t")
            out[current].append((abs(float(v)), abs(float(f))))
    return out


def force_at(samples, v):
    for i, (vi, fi) in enumerate(samples):
        if vi >= v:
            if i == 0:
                return fi
            v0, f0 = samples[i - 1]
            return f0 + (fi - f0) * (v - v0) / (vi - v0)
    raise ValueError("beyond the end")


def fit_at_knee(g, F, k):
    # Orthogonalise the hinge column against the ramp column, then project.
    a = [min(x, g[k]) for x in g]
    b = [max(x - g[k], 0.0) for x in g]
    aa = math.fsum(x * x for x in a)
    t = math.fsum(x * y for x, y in zip(a, b)) / aa
    q = [y - t * x for x, y in zip(a, b)]
    qq = math.fsum(x * x for x in q)
    c2 = math.fsum(x * y for x, y in zip(q, F)) / qq
    c1 = math.fsum(x * y for x, y in zip(a, F)) / aa - t * c2
    sse = math.fsum((y - c1 * x - c2 * z) ** 2 for x, z, y in zip(a, b, F))
    return c1, c2, sse


def readout(samples, end, at, corner, si):
    g = [end * j / 100 for j in range(101)]
    F = [force_at(samples, x) for x in g]
    fits = {k: fit_at_knee(g, F, k) for k in range(2, 99)}
    best = min(fits, key=lambda k: (fits[k][2], k))
    return g, fits, best, [force_at(samples, v) for v in at]


def zeta(c, corner, si):
    m, k = corner
    if si:
        return c / (2 * math.sqrt(k * 1000 * m))
    return c / (2 * math.sqrt(k * m / POUNDS_PER_SLUG_INCH))


def parse_readout(text):
    out, current = {}, None
    for line in text.splitlines():
        if line.startswith("# "):
            current = line[2:]
            out[current] = {"force": []}
            continue
        parts = line.split("\t")
        nums = [float(x) for x in parts[1:]]
        if parts[0] == "force":
            out[current]["force"].append(nums)
        else:
            out[current][parts[0]] = nums
    return out


def main():
    cli, data, units = sys.argv[1:4]
    rest = sys.argv[4:]
    sep = rest.index("--")
    options, dampers = rest[:sep], rest[sep + 1:]
    opts = dict(zip(options[::2], options[1::2]))
    si = units == "si"
    end = float(opts.get("--to", 0.254 if si else 10))
    at = [float(x) for x in opts["--at"].split(",")] if "--at" in opts else (
        [0.025, 0.05, 0.125, 0.25] if si else [1, 2, 5, 10])
    corner = (float(opts["--mass"]), float(opts["--rate"])) if "--mass" in opts else None

    worst, compared, failures, near_ties = 0.0, 0, [], 0

    def check(what, mine, theirs, tol):
        nonlocal worst, compared
        compared += 1
        scale = max(abs(mine), abs(theirs), 1e-300)
        diff = abs(mine - theirs) / scale if mine != theirs else 0.0
        worst = max(worst, diff)
        if diff > tol and abs(mine - theirs) > 1e-12:
            failures.append("%s: mine %.17g, readout %.17g" % (what, mine, theirs))

    for damper in dampers:
        base = [cli, "--data", data, "--units", units, "--damper", damper]
        curve = branches(run([base[0], "curve"] + base[1:] + ["--format", "full"]))
        got = parse_readout(run([base[0], "readout"] + base[1:] + options))
        for name in ("compression", "rebound"):
            g, fits, best, forces = readout(curve[name], end, at, corner, si)
            r = got[name]
            knee_v = r["knee"][0]
            k = round(knee_v / end * 100)
            if k != best:
                # Two knees whose fits are equal but for rounding: the readout may take either.
                if abs(fits[k][2] - fits[best][2]) > 1e-9 * max(fits[best][2], 1e-300) + 1e-24:
                    failures.append("%s %s: knee %d, mine %d" % (damper, name, k, best))
                    continue
                near_ties += 1
            c1, c2, sse = fits[k]
            where = "%s %s" % (damper, name)
            check(where + " knee velocity", g[k], knee_v, 1e-15)
            check(where + " knee force", c1 * g[k], r["knee"][1], 1e-9)
            check(where + " c_ls", c1, r["slopes"][0], 1e-9)
            check(where + " c_hs", c2, r["slopes"][1], 1e-9)
            # rms is a difference of nearly equal numbers: compare against the force scale.
            rms = math.sqrt(sse / 101)
            fscale = max(abs(f) for f in forces + [1.0])
            if abs(rms - r["slopes"][2]) > 1e-9 * fscale:
                failures.append("%s rms: mine %.17g, readout %.17g" % (where, rms, r["slopes"][2]))
            compared += 1
            if len(r["force"]) != len(at):
                failures.append(where + ": %d force lines" % len(r["force"]))
            for (v, f), mine, want in zip(r["force"], forces, at):
                check(where + " force velocity", want, v, 0)
                check(where + " force at %g" % want, mine, f, 1e-12)
            if corner:
                check(where + " zeta_ls", zeta(c1, corner, si), r["damping-ratio"][0], 1e-9)
                check(where + " zeta_hs", zeta(c2, corner, si), r["damping-ratio"][1], 1e-9)
            elif "damping-ratio" in r:
                failures.append(where + ": damping-ratio without --mass")

    print("%s: %d dampers, %d numbers compared, largest relative difference %.3g, %d near ties"
          % (units, len(dampers), compared, worst, near_ties))
    for f in failures[:20]:
        print("MISMATCH " + f)
    sys.exit(1 if failures else 0)


main()
