#!/usr/bin/env bash
# Whole-program speed: frames per second of a headless run of the bundled demo with a
# fixed-step clock at 1000 frames per second (so every frame is drawn, none is skipped).
# Usage: bench/whole_program.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
cd "$build/demo"
frames=${FRAMES:-20000}
start=$(date +%s.%N)
"$build/zelt2view" --headless --fps 1000 --frames "$frames" >/dev/null
end=$(date +%s.%N)
awk -v f="$frames" -v s="$start" -v e="$end" \
  'BEGIN { t = e - s; printf "%d frames in %.2f s: %.0f frames per second\n", f, t, f / t }'
