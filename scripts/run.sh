#!/usr/bin/env bash
# Installs what is missing, builds kelmodex and starts it. A Release build, as the Debian
# package and the test command build it (its flags are set in the top CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKELMODEX_BUILD_TESTS=OFF -DKELMODEX_BUILD_BENCH=OFF >/dev/null
# Both programs: installing and packaging (README) take them from build/.
cmake --build build --target kelmodex kelmodex-cli -j"$(nproc)"
cd build/data
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting kelmodex on a virtual X display (xvfb-run); its windows are not visible here."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" ../kelmodex
fi
exec ../kelmodex
