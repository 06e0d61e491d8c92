#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target ...]
# New inputs go to build-fuzz/corpus/<corpus>; the seeds in fuzz/corpus/ are only read.
# A finding prints the end of the fuzzer's report (the input is in build-fuzz/) and makes the
# script fail once every target has run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(markup_ega_fuzz markup_hercules_fuzz nice_scale_fuzz primitives_fuzz svd_fuzz png_encoder_fuzz
                                   terminal_answers_fuzz)

# Warnings are held as errors by the gcc builds; clang here only instruments.
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLSQLAB_FUZZ=ON -DLSQLAB_TESTS=OFF -DLSQLAB_WERROR=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]}"

failed=()
for target in "${targets[@]}"; do
  corpus=${target%_fuzz}
  case $corpus in markup_*) corpus=markup ;; esac
  mkdir -p "build-fuzz/corpus/$corpus"
  echo "== $target: ${seconds} s"
  if ! (cd build-fuzz && "./fuzz/$target" -max_total_time="$seconds" -max_len=2048 -timeout=10 \
          -print_final_stats=1 "corpus/$corpus" "../fuzz/corpus/$corpus" >"$target.log" 2>&1); then
    tail -n 60 "build-fuzz/$target.log"
    echo "$target found a fault; the full log is build-fuzz/$target.log" >&2
    failed+=("$target")
    continue
  fi
  grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units)' "build-fuzz/$target.log" || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "faults found by: ${failed[*]}" >&2
  exit 1
fi
