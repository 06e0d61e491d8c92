#!/usr/bin/env bash
# Static analysis of src/: clang-tidy with the checks of .clang-tidy, and cppcheck. Both read
# the compile commands of a build of their own (build-lint, which also makes the generated
# font tables); any finding fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test

dir=build-lint
cmake -S . -B "$dir" -DLSQLAB_TESTS=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target lsqlab_core >/dev/null
# The compile commands of src/ alone, so that neither tool reads the tests or the tools.
mkdir -p "$dir/src-only"
python3 - "$dir/compile_commands.json" "$dir/src-only/compile_commands.json" <<'PY'
import json, os, sys
src = os.path.join(os.getcwd(), "src") + os.sep
commands = [c for c in json.load(open(sys.argv[1])) if c["file"].startswith(src)]
json.dump(commands, open(sys.argv[2], "w"), indent=1)
PY
mapfile -t files < <(python3 -c 'import json, sys; print("\n".join(sorted({c["file"] for c in json.load(open(sys.argv[1]))})))' \
  "$dir/src-only/compile_commands.json")
[ ${#files[@]} -gt 0 ] || { echo "lint: no sources of src/ in $dir's compile commands" >&2; exit 1; }

status=0
echo "== clang-tidy: ${#files[@]} files"
# The build's compiler is g++: warning options clang does not know are not findings. The
# count of warnings in system headers, which the checks never show, is left out.
printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" clang-tidy --quiet -p "$dir/src-only" \
  --extra-arg=-Wno-unknown-warning-option 2> >(grep -v -E '^[0-9]+ warnings? generated\.$' >&2) || status=1
echo "== cppcheck"
cppcheck --project="$dir/src-only/compile_commands.json" --enable=warning,performance,portability \
  --inline-suppr --error-exitcode=1 --quiet -j "$(nproc)" || status=1
[ $status -eq 0 ] && echo "lint: clean"
exit $status
