#!/usr/bin/env bash
# make play: plays the bundled demo, in a window when there is a display, else renders it to
# a video file and says where it is.
set -euo pipefail
build=$(cd "$1" && pwd)
demo_dir="$build/demo"
if [ ! -f "$demo_dir/demo.dat" ]; then
  echo "make play: the bundled demo was not built ($demo_dir/demo.dat is missing)" >&2
  exit 1
fi
cd "$demo_dir"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/zelt2view" directlaunch windowed
fi
video="$demo_dir/zelt2-demo.mp4"
echo "make play: no display; rendering the demo to a video (this takes a little while)"
"$build/zelt2view" --headless --fps 30 --video "$video"
if [ -f "$video" ]; then
  echo "make play: the demo is in $video"
else
  echo "make play: without ffmpeg the frames and the sound are beside $video"
fi
