#!/usr/bin/env bash
# Runs every libFuzzer target for a fixed time from its checked-in seed corpus.
# Usage: tools/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=$2
top=$(cd "$(dirname "$0")/.." && pwd)
# The inputs are a few kilobytes, so no honest load needs hundreds of megabytes: one
# allocation above MALLOC_LIMIT_MB, or a process above RSS_LIMIT_MB (AddressSanitizer's
# shadow and quarantine included), is a finding.
rss_limit_mb=${RSS_LIMIT_MB:-512}
malloc_limit_mb=${MALLOC_LIMIT_MB:-256}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The targets are independent and each runs on one core, so as many run at once as there
# are cores (FUZZ_JOBS); every target still gets its full time.
jobs=${FUZZ_JOBS:-$(nproc)}

run_target() {
  local target=$1 name seeds
  name=$(basename "$target")
  seeds="$top/tests/fuzz/corpus/${name#fuzz_}"
  mkdir -p "$work/$name"
  # New inputs go to the scratch folder; the checked-in seeds are only read.
  if "$target" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb="$rss_limit_mb" -malloc_limit_mb="$malloc_limit_mb" \
       -artifact_prefix="$work/$name-" "$work/$name" "$seeds" >"$work/$name.log" 2>&1; then
    echo ok >"$work/$name.status"
  else
    echo failed >"$work/$name.status"
  fi
}

targets=()
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$target" ] && targets+=("$target")
done
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "fuzz: $(basename "$target") for ${seconds}s"
  run_target "$target" &
  running=$((running + 1))
done
wait

# Reports in a fixed order, whatever order the targets ended in.
status=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  if [ "$(cat "$work/$name.status" 2>/dev/null)" != ok ]; then
    tail -n 40 "$work/$name.log"
    mkdir -p "$top/build-fuzz/findings" && cp "$work/$name"-* "$top/build-fuzz/findings/" 2>/dev/null || true
    echo "fuzz: $name FAILED"
    status=1
  else
    echo -n "$name: " && (grep -E '^Done' "$work/$name.log" || echo)
  fi
done
exit $status
