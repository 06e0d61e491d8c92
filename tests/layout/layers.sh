#!/usr/bin/env bash
# The layer check of src/: every #include of every source file against the table in
# src/layers.txt (a layer includes only its own and lower layers), includes by folder only
# (no "../", no <folder/...>), every file in a layer and no folder deeper than the table knows,
# and the README's copy of the table the same as the table. Usage: layers.sh [ROOT], ROOT the
# project's top folder (default: this checkout). Says each fault in a line; fails on any.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$root/src"
status=0
fault() { echo "$*" >&2; status=1; }

# The table: each entry with its layer's height, counted from the ground (0).
declare -A height kind
mapfile -t layers < <(grep -v '^#' layers.txt | grep -v '^[[:space:]]*$')
for i in "${!layers[@]}"; do
  for entry in ${layers[$i]}; do
    height[$entry]=$(( ${#layers[@]} - 1 - i ))
    if [ -d "$entry" ]; then
      kind[$entry]=folder
    elif [ -e "$entry.h" ] || [ -e "$entry.cpp" ]; then
      kind[$entry]=module
    else
      fault "layers.txt names $entry, which is no folder or module of src/"
    fi
  done
done

# Sets layer to the entry a file of src/ belongs to, or "" with the reason in why.
layer_of() {
  local module=${1%.*} dir=.
  [[ $1 == */* ]] && dir=${1%/*}
  layer="" why=""
  if [ "${kind[$module]:-}" = module ]; then
    layer=$module
  elif [ "${kind[$dir]:-}" = folder ]; then
    layer=$dir
  elif [[ $dir == */* ]] && [ "${kind[${dir%/*}]:-}" = folder ]; then
    why="lies in $dir/, a folder one level deeper than the table knows"
  else
    why="is in no layer of src/layers.txt"
  fi
}

mapfile -t files < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)
for file in "${files[@]}"; do
  layer_of "$file"
  if [ -z "$layer" ]; then
    fault "src/$file $why"
    continue
  fi
  own=$layer
  include='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^">]*)[">]'
  while IFS= read -r line; do
    [[ $line =~ $include ]] || continue
    included=${BASH_REMATCH[2]}
    if [ "${BASH_REMATCH[1]}" = '<' ]; then
      [ -d "${included%%/*}" ] && [[ $included == */* ]] &&
        fault "src/$file includes <$included>: a header of src/ is included in quotes"
      continue
    fi
    if [[ $included == ../* || $included == ./* || $included == */../* ]]; then
      fault "src/$file includes \"$included\": headers are included by folder, not relatively"
      continue
    fi
    if [ ! -f "$included" ]; then
      fault "src/$file includes \"$included\", which is no file of src/"
      continue
    fi
    layer_of "$included"
    if [ -z "$layer" ]; then
      fault "src/$file includes \"$included\", which $why"
    elif [ "${height[$layer]}" -gt "${height[$own]}" ]; then
      fault "src/$file includes \"$included\": $own may not include $layer, a layer above it"
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include' "$file")
done

# The README shows the table: its first text block after the line naming src/layers.txt.
readme=$(awk '/src\/layers\.txt/ { found = 1 } found && /^```/ { if (inside) exit; inside = 1; next } inside' \
  "$root/README.md")
[ "$readme" = "$(printf '%s\n' "${layers[@]}")" ] || fault "README.md's copy of the layer table differs from src/layers.txt"
exit $status
