#!/usr/bin/env bash
# Whole-program speed: frames per second of a headless run of the bundled demo with a
# fixed-step clock at 1000 frames per second (so every frame is drawn, none is skipped).
# Usage: bench/whole_program.sh [BUILD_DIR] [3d]
#   3d: only the demo's 3D part (scripts\scene3d.zs over its starfield), played to its end
#   from a copy of the data file whose collection starts the demo where that part begins
#   (CAPTURE=DIR writes the part's frames, 10 a second, into DIR first, to see what is timed).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
part=${2:-all}

rate() {  # frames, start, end
  awk -v f="$1" -v s="$2" -v e="$3" \
    'BEGIN { t = e - s; printf "%d frames in %.2f s: %.0f frames per second\n", f, t, f / t }'
}

if [ "$part" = all ]; then
  cd "$build/demo"
  frames=${FRAMES:-20000}
  start=$(date +%s.%N)
  "$build/zelt2view" --headless --fps 1000 --frames "$frames" >/dev/null
  end=$(date +%s.%N)
  rate "$frames" "$start" "$end"
  exit 0
fi
if [ "$part" != 3d ]; then
  echo "usage: $0 [BUILD_DIR] [3d]" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
deriv=$build/tools/deriv
"$deriv" extract "$build/demo/demo.dat" "$work/data" >/dev/null
# The 3D part is the last pattern of the show (7 P to 8 P, P from common.zs) over the stars.
cat >"$work/data/demo.ini" <<'EOF'
demo space { title "3D part"; file "scripts\\space.zs"; }
main ( ) { resolution 640, 480; demo space; }
EOF
cat >"$work/data/scripts/space.zs" <<'EOF'
#include scripts\common.zs
#include scripts\scene3d.zs
pipeline back { entry 7 * P : P : picture { buffer DDSsecondary; file "stars"; } }
sequence part { start 7 * P; length P; relative start 7 * P; relative length P; pipeline back; pipeline space; }
main ( ) { sequence part; bod 7 * P; eod 8 * P; }
EOF
mkdir "$work/run"
"$deriv" create "$work/run/demo.dat" "$work/data" --method 0 >/dev/null
cd "$work/run"
[ -n "${CAPTURE:-}" ] && "$build/zelt2view" --headless --fps 10 --capture "$CAPTURE" >/dev/null
start=$(date +%s.%N)
"$build/zelt2view" --headless --fps 1000 >/dev/null
end=$(date +%s.%N)
frames=7680  # P seconds at 1000 frames a second
rate "$frames" "$start" "$end"
