// Budgets of the page: the bytes of the whole site before compression, and the time from
// page load to the first line of the report in headless Chromium (median of the loads after
// the first, which also installs the service worker).
// Usage: bash scripts/web.sh build && node bench/web_bench.js [loads]
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { serve, launch } = require('../tests/web/browser.js');

const SITE = path.join(__dirname, '..', 'build-web', 'site');
const SIZE_BUDGET_BYTES = 300 * 1000;
const TIME_BUDGET_MS = 100;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

(async () => {
  const loads = Number(process.argv[2] || 20);
  const files = fs.readdirSync(SITE).sort();
  const sizes = files.map((name) => fs.statSync(path.join(SITE, name)).size);
  const total = sizes.reduce((a, b) => a + b, 0);
  files.forEach((name, i) => console.log(`${name.padEnd(24)} ${String(sizes[i]).padStart(7)} bytes`));
  console.log(`the whole site: ${total} bytes (${(total / 1000).toFixed(1)} KB; budget 300 KB) ${total <= SIZE_BUDGET_BYTES ? 'within' : 'OVER'}`);

  const server = await serve(SITE);
  const page = await launch();
  const times = [];
  try {
    for (let i = 0; i < loads; i++) {
      await page.open(`${server.url}index.html`);
      times.push(Number(await page.waitFor('document.body.dataset.firstOutputMs')));
    }
  } finally {
    await page.close();
    await server.close();
  }
  const rest = times.slice(1);
  const middle = median(rest);
  console.log(`page load to the first report line: first load ${times[0].toFixed(1)} ms, ` +
    `median of the next ${rest.length} ${middle.toFixed(1)} ms, slowest ${Math.max(...rest).toFixed(1)} ms ` +
    `(budget: median ${TIME_BUDGET_MS} ms) ${middle <= TIME_BUDGET_MS ? 'within' : 'OVER'}`);
})();
