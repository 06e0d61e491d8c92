#!/usr/bin/env bash
# The layer check (layers.sh) on scratch copies of src/ and the README: the tree as it is
# passes, and each fault planted in a fresh copy makes the check fail with its own line.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/lsqlab-layers.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

fresh_copy() {
  rm -rf "$scratch/tree"
  mkdir "$scratch/tree"
  cp -r "$root/src" "$root/README.md" "$scratch/tree/"
}

fresh_copy
if ! bash "$here/layers.sh" "$scratch/tree"; then
  echo "FAIL: the tree as it is does not pass" >&2
  exit 1
fi

# Each fault: the file it is planted in (made when missing), the line planted, and what the
# check must say of it.
# clang-format off
faults=(
  "numeric/svd.cpp|#include \"chart/plot.h\"|numeric may not include chart, a layer above it"
  "app/variant.cpp|#include \"app/driver.h\"|app/variant may not include app, a layer above it"
  "platform/hardware/video.cpp|#include \"app/page_summary.h\"|platform/hardware may not include app"
  "platform/host/settings.cpp|#include \"platform/pc/console.h\"|platform/host may not include platform/pc"
  "platform/pc/console.cpp|#include \"../host/terminal.h\"|headers are included by folder, not relatively"
  "numeric/svd.cpp|#include <platform/pc/console.h>|a header of src/ is included in quotes"
  "numeric/svd.cpp|#include \"svd.h\"|includes \"svd.h\", which is no file of src/"
  "stray.cpp|int stray;|src/stray.cpp is in no layer"
  "extra/stray.h|#pragma once|src/extra/stray.h is in no layer"
  "platform/pc/deeper/stray.cpp|int stray;|lies in platform/pc/deeper/, a folder one level deeper"
  "app/deeper/stray.h|#pragma once|lies in app/deeper/, a folder one level deeper"
)
# clang-format on
failed=0
for fault in "${faults[@]}"; do
  IFS='|' read -r file line said <<<"$fault"
  fresh_copy
  mkdir -p "$(dirname "$scratch/tree/src/$file")"
  echo "$line" >>"$scratch/tree/src/$file"
  if out=$(bash "$here/layers.sh" "$scratch/tree" 2>&1); then
    echo "FAIL: $line in $file passes the check" >&2
    failed=1
  elif [[ $out != *"$said"* ]]; then
    echo "FAIL: $line in $file: the check said \"$out\", not \"$said\"" >&2
    failed=1
  fi
done

# The README's copy of the table must follow the table.
fresh_copy
sed -i '0,/^platform\/pc$/s//platform\/screen platform\/pc/' "$scratch/tree/src/layers.txt"
sed -i '0,/^platform\/screen$/{/^platform\/screen$/d}' "$scratch/tree/src/layers.txt"
if out=$(bash "$here/layers.sh" "$scratch/tree" 2>&1) || [[ $out != *"README.md's copy of the layer table differs"* ]]; then
  echo "FAIL: a table changed without its README copy: \"$out\"" >&2
  failed=1
fi
exit $failed
