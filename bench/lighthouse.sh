#!/usr/bin/env bash
# Lighthouse's scores of the page, mobile and desktop, on the site as scripts/web.sh serves it
# (python3's static server), in headless Chromium. Lighthouse is a test driver from npm,
# installed with the browser tests' others (tests/web/package.json).
# Usage: bash scripts/web.sh build && bash bench/lighthouse.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[ -x "$root/tests/web/node_modules/.bin/lighthouse" ] ||
  npm ci --prefix "$root/tests/web" --no-audit --no-fund >/dev/null
work="$(mktemp -d /tmp/lsqlab-lh.XXXXXX)"  # short: Chromium keeps a socket inside
port=$(( 20000 + RANDOM % 20000 ))
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$root/build-web/site" >/dev/null 2>&1 &
server=$!
trap 'kill "$server"; rm -rf "$work"' EXIT
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done
flags="--headless=new --no-first-run --user-data-dir=$work/profile"
[ "$(id -u)" -ne 0 ] || flags="$flags --no-sandbox"
for form in mobile desktop; do
  preset=()
  [ "$form" = desktop ] && preset=(--preset=desktop)
  TMPDIR="$work" CHROME_PATH="${CHROMIUM:-/usr/bin/chromium}" "$root/tests/web/node_modules/.bin/lighthouse" \
    "http://127.0.0.1:$port/index.html" "${preset[@]}" --quiet --output=json --output-path="$work/$form.json" \
    --chrome-flags="$flags"
  node -e '
    const report = require(process.argv[1]);
    const scores = Object.values(report.categories).map((c) => `${c.title} ${Math.round(c.score * 100)}`);
    const shift = report.audits["cumulative-layout-shift"].numericValue.toFixed(3);
    const legible = report.audits["font-size"];
    console.log(`${process.argv[2]}: ${scores.join(", ")}; layout shift ${shift}; legible text: ${legible.displayValue || (legible.score === 1 ? "passed" : "failed")}`);
    // What keeps a category short of 100.
    for (const category of Object.values(report.categories)) {
      for (const { id, weight } of category.auditRefs) {
        const audit = report.audits[id];
        if (weight > 0 && audit.score !== null && audit.score < 1)
          console.log(`  ${category.title}: ${id} ${audit.score} ${audit.displayValue || ""}`);
      }
    }
  ' "$work/$form.json" "$form"
done
