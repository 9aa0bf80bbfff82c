#!/usr/bin/env bash
# Builds kelmodex in Release with its benchmarks, runs every benchmark program
# and the start-up measure, and prints one table of medians.
#   scripts/bench.sh [REPETITIONS] [BUILD_DIR]
# REPETITIONS defaults to 5; BUILD_DIR, when given, is an existing build with
# the benchmarks (for a quick check of this script), used as it is.
# Quote a run with the machine, the date and the load (printed at the end);
# the machines are shared, so run it when they are quiet.
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${1:-5}
scripts/install-deps.sh
if [ -n "${2:-}" ]; then
  build=$2
else
  build=build-bench
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELMODEX_BUILD_TESTS=OFF \
    -DKELMODEX_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# Every benchmark program, medians of $reps repetitions, as JSON.
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "running $(basename "$b") ..." >&2
  QT_QPA_PLATFORM=offscreen "$b" --benchmark_repetitions="$reps" \
    --benchmark_report_aggregates_only=true --benchmark_format=json \
    --benchmark_out="$out/$(basename "$b").json" --benchmark_out_format=json >/dev/null
done

# The force balance as a user's batch job meets it: kelmodex-cli balance of
# four damper files, the whole process.
cli="$build/tools/kelmodex-cli"
data="$build/data"
echo "running kelmodex-cli balance, match ..." >&2
for i in $(seq "$reps"); do
  s=$(date +%s.%N)
  "$cli" balance --damper "$data/data/damper_front.mat" --damper "$data/data/damper_front.mat" \
    --damper "$data/data/damper_rear.mat" --damper "$data/data/damper_rear.mat" \
    --data "$data" --units si >/dev/null
  awk -v s="$s" -v e="$(date +%s.%N)" 'BEGIN { print e - s }' >>"$out/balance.txt"
done
# Peak memory during a valving search (kelmodex-cli match, the full search).
/usr/bin/time -f "%M" -o "$out/match_rss.txt" "$cli" match --target "$data/data/import_sample.txt" \
  --data "$data" --units us >/dev/null 2>&1 || true

# Start-up to both windows shown, under Xvfb, and the peak memory then.
echo "running the start-up measure ..." >&2
python3 scripts/bench_startup.py "$build/kelmodex" "$data" "$reps" >"$out/startup.txt"

python3 - "$out" <<'PY'
import json, os, statistics, sys
out = sys.argv[1]
medians, single = {}, {}
for name in os.listdir(out):
    if not name.endswith(".json"):
        continue
    for b in json.load(open(os.path.join(out, name)))["benchmarks"]:
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        run = b["run_name"].split("/")[0]  # without "/real_time" and the like
        if b.get("aggregate_name") == "median":
            medians[run] = b["real_time"] * scale
        elif b.get("run_type") == "iteration":  # one repetition: no aggregates
            single[run] = b["real_time"] * scale
for k, v in single.items():
    medians.setdefault(k, v)
rows = [
    ("Plot computation, warm (start-up set-up)", "BM_PlotComputationStartupSetup"),
    ("Plot computation, cold", "BM_PlotComputationStartupSetupCold"),
    ("Plot computation, a new set-up", "BM_PlotComputationNewSetup"),
    ("LSC scan, ten curves", "BM_ClickerScanTenCurves"),
    ("14-overlay frame (redraw + paint)", "BM_RedrawFourteenOverlaysFrame"),
    ("force balance", "BM_ForceBalance"),
    ("full valving search", "BM_FindValvingFullSearch"),
    ("curve numbers, fourteen curves", "BM_CurveNumbersFourteenCurves"),
    ("stack edit to curve", "BM_StackEditToCurve"),
    ("start-up, 300 saved valves", "BM_StartupThreeHundredSavedValves"),
]
print(f"{'measure':48} {'median':>12}")
print("-" * 61)
for label, key in rows:
    if key in medians:
        print(f"{label:48} {medians[key]:9.3f} ms")
    elif key == "BM_ForceBalance":
        t = [float(l) for l in open(os.path.join(out, "balance.txt")) if l.strip()]
        print(f"{'force balance (kelmodex-cli balance, whole run)':48} {statistics.median(t)*1e3:9.3f} ms")
    else:
        print(f"{label:48} {'(no benchmark)':>12}")
start = [l.split("\t") for l in open(os.path.join(out, "startup.txt")) if l.strip()]
print(f"{'start-up to both windows shown (Xvfb)':48} {statistics.median(float(s) for s, _ in start)*1e3:9.1f} ms")
print(f"{'peak memory after start-up':48} {statistics.median(int(k) for _, k in start)/1024:9.1f} MiB")
rss = open(os.path.join(out, "match_rss.txt")).read().split()
if rss:
    print(f"{'peak memory during a search (kelmodex-cli match)':48} {int(rss[-1])/1024:9.1f} MiB")
PY
echo
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(free -g | awk '/Mem:/ {print $2}') GiB"
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'); load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
