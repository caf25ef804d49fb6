#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, when missing.
# Idempotent and quiet when everything is there; uses sudo when not run as root.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config dpkg-dev libsdl2-dev libopenmpt-dev libsndfile1-dev libpng-dev zlib1g-dev
  # test
  libgtest-dev libgmock-dev clang libclang-rt-14-dev lhasa imagemagick xvfb xauth xdotool openbox ffmpeg lib3ds-dev desktop-file-utils groff-base
  # bench
  libbenchmark-dev libosmesa6-dev liblhasa-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "setup: missing packages (${missing[*]}) and neither root nor sudo to install them" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
