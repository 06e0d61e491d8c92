// Budget of the page: the bytes of the module and its script before compression, and the
// time from page load to the first line of the report in headless Chromium.
// Usage: bash scripts/web.sh build && node bench/web_bench.js [loads]
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { serve, launch } = require('../tests/web/browser.js');

const SITE = path.join(__dirname, '..', 'build-web', 'site');
const SIZE_BUDGET_BYTES = 600 * 1024;
const TIME_BUDGET_MS = 300;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

(async () => {
  const loads = Number(process.argv[2] || 20);
  const files = ['lsqlab.js', 'lsqlab.wasm', 'page.js'];
  const sizes = files.map((name) => fs.statSync(path.join(SITE, name)).size);
  const total = sizes.reduce((a, b) => a + b, 0);
  files.forEach((name, i) => console.log(`${name.padEnd(12)} ${sizes[i]} bytes`));
  console.log(`module + script: ${total} bytes (${(total / 1024).toFixed(1)} KiB; budget 600 KiB) ${total <= SIZE_BUDGET_BYTES ? 'within' : 'OVER'}`);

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
  console.log(`page load to the first report line: first load ${times[0].toFixed(1)} ms, ` +
    `median of the next ${rest.length} ${median(rest).toFixed(1)} ms, slowest ${Math.max(...rest).toFixed(1)} ms ` +
    `(budget ${TIME_BUDGET_MS} ms) ${Math.max(...times) <= TIME_BUDGET_MS ? 'within' : 'OVER'}`);
})();
