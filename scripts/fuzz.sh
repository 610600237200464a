#!/usr/bin/env bash
# Fuzzes the readers of outside files with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer.
# Installs clang (only this command needs it), builds the fuzz targets into build-fuzz/ and runs each
# for FUZZ_SECONDS (default 60) over a working corpus seeded from fuzz/corpus/<target>/, FUZZ_PARALLEL
# (default 2) at a time, then prints one line per target: executions, coverage at the start and the end,
# and the number of findings. Each target's log is in build-fuzz/logs/<target>.log.
#   bash scripts/fuzz.sh                 every target
#   bash scripts/fuzz.sh fuzz_qsi ...    the named targets
# An input that breaks a reader is written to build-fuzz/artifacts/; once the fault is mended, copy it
# into fuzz/corpus/<target>/ (named crash-<what>) so that the test run replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
missing=()
for p in clang libomp-dev; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fsanitize=fuzzer-no-link -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DORBIS_FUZZ=ON -DORBIS_BUILD_BENCH=OFF -DCMAKE_C_FLAGS="$SAN" \
  -DCMAKE_CXX_FLAGS="$SAN" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
# The Access reader process runs under an address-space limit that AddressSanitizer cannot start in:
# fuzz_mdb talks to a reader built without sanitizers.
cmake -S . -B build-fuzz-reader -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBIS_BUILD_TESTS=OFF \
  -DORBIS_BUILD_BENCH=OFF >/dev/null
JOBS="${FUZZ_BUILD_JOBS:-2}"
cmake --build build-fuzz-reader -j "$JOBS" --target orbis-mdbreader
export ORBIS_FUZZ_MDBREADER="$PWD/build-fuzz-reader/bin/orbis-mdbreader"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --build build-fuzz -j "$JOBS" --target "${targets[@]}"
mkdir -p build-fuzz/artifacts build-fuzz/logs

# One target: its log in build-fuzz/logs/<target>.log, its findings in build-fuzz/artifacts/<target>-*.
run_target() {
  local t="$1"
  mkdir -p "build-fuzz/corpus/$t"
  rm -f build-fuzz/artifacts/"$t"-*
  ASAN_OPTIONS=detect_leaks=0 "build-fuzz/fuzz/$t" -max_total_time="${FUZZ_SECONDS:-60}" -rss_limit_mb=2560 \
    -timeout=30 -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t-" \
    "build-fuzz/corpus/$t" "fuzz/corpus/$t" >"build-fuzz/logs/$t.log" 2>&1 || true
}

# FUZZ_PARALLEL targets at a time (default 2: the machine is usually shared).
running=0
for t in "${targets[@]}"; do
  run_target "$t" &
  running=$((running + 1))
  if [ "$running" -ge "${FUZZ_PARALLEL:-2}" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

# One line per target: executions, coverage (edges) at the start and at the end, findings.
printf '%-24s %12s %10s %10s %9s\n' target executions cov_start cov_end findings
for t in "${targets[@]}"; do
  log="build-fuzz/logs/$t.log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
  first=$(grep -o 'cov: [0-9]*' "$log" | head -1 | grep -o '[0-9]*' || true)
  last=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)
  found=$(find build-fuzz/artifacts -name "$t-*" -type f | wc -l)
  printf '%-24s %12s %10s %10s %9s\n' "$t" "${runs:--}" "${first:--}" "${last:--}" "$found"
done
