#!/usr/bin/env bash
# The folders of src/platform/ include one another only downwards, in the order
# hardware < host < picture < screen < pc: each file names the folders it reaches, and any
# include of a folder later in the order, or of a file no longer in a folder, is an error.
set -euo pipefail
cd "$(dirname "$0")/../../src/platform"
order=(hardware host picture screen pc)
rank() { local i; for i in "${!order[@]}"; do [ "${order[$i]}" = "$1" ] && echo "$i" && return; done; echo -1; }
status=0
for file in */*.h */*.cpp; do
  own=$(rank "${file%%/*}")
  while IFS= read -r included; do
    folder=${included#platform/}
    folder=${folder%%/*}
    if [ "$folder" = "${included#platform/}" ] || [ "$(rank "$folder")" -lt 0 ]; then
      echo "$file includes $included, which is in no folder of platform/" >&2
      status=1
    elif [ "$(rank "$folder")" -gt "$own" ]; then
      echo "$file includes $included: ${file%%/*}/ may not include $folder/" >&2
      status=1
    fi
  done < <(sed -n 's/^#include "\(platform\/[^"]*\)".*/\1/p' "$file")
done
exit $status
