#!/usr/bin/env bash
# make play: plays the bundled demo, in a window when there is a display.
set -euo pipefail
build=$1
if [ ! -f "$build/demo/demo.dat" ]; then
  echo "make play: the bundled demo does not exist yet; nothing to play" >&2
  exit 1
fi
