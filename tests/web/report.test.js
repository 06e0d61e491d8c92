// The run's HTML report in Chromium: the page's "Save report" gives the native program's file
// but for the date, and the native file of either adapter printed to PDF keeps to three A4 or
// Letter sheets with the coefficient line in its text (pdfinfo, pdftotext of poppler-utils).
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { serve, launch } = require('./browser.js');

const NATIVE = process.env.LSQLAB_EXE;
const SITE = process.env.LSQLAB_SITE;
const ENTER = { key: 'Enter', code: 'Enter', text: '\r', keyCode: 13 };

let server = null;
let page = null;
let skipReason = null;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'lsqlab-report-'));

before(async () => {
  server = await serve(SITE);
  try {
    page = await launch();
  } catch (error) {
    skipReason = `Chromium cannot start: ${error.message}`;
    console.log(`# SKIP browser tests: ${skipReason}`);
  }
});

after(async () => {
  try {
    if (page) await page.close();
  } finally {
    if (server) await server.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});

// The native program's report of a headless run; its path.
function nativeReport(adapter) {
  const dir = fs.mkdtempSync(path.join(scratch, 'native-'));
  const report = path.join(dir, 'lsqlab-report.html');
  const run = spawnSync(NATIVE, [], {
    cwd: dir, stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, LSQLAB_SCREEN: 'png', LSQLAB_PNG_DIR: dir, LSQLAB_ADAPTER: adapter, LSQLAB_REPORT_HTML: report },
  });
  assert.equal(run.status, 0, run.stderr.toString());
  return report;
}

// The date, and the commit the build was configured at, are the only parts that may differ.
const undated = (html) => html
  .replace(/<time datetime="[0-9-]+">[0-9-]+<\/time>/g, '<time>DATE</time>')
  .replace(/Made by lsqlab [0-9.]+( \([0-9a-f]+\))?/, 'Made by lsqlab VERSION');

for (const adapter of ['ega', 'hercules']) {
  test(`${adapter}: "Save report" offers the native program's HTML file but for the date`, async (t) => {
    if (skipReason) return t.skip(skipReason);
    await page.open(`${server.url}index.html?adapter=${adapter}`);
    for (let wait = 1; wait <= 4; wait++) {
      await page.waitFor(`Number(document.body.dataset.waits || 0) >= ${wait}`);
      await page.press(ENTER);
    }
    assert.equal(await page.waitFor('document.body.dataset.exitCode'), '0');
    const link = await page.evaluate('(({ download, textContent }) => ({ download, textContent }))(document.getElementById("report-html"))');
    assert.deepEqual(link, { download: 'lsqlab-report.html', textContent: 'Save report (HTML)' });
    const saved = await page.evaluate('fetch(document.getElementById("report-html").href).then((r) => r.text())');
    const native = fs.readFileSync(nativeReport(adapter), 'utf8');
    assert.match(saved, /<time datetime="\d{4}-\d\d-\d\d">/);
    assert.equal(undated(saved), undated(native));
  });
}

for (const adapter of ['ega', 'hercules']) {
  test(`${adapter}: the native report prints on at most three sheets of A4 and of Letter, the coefficients in its text`, async (t) => {
    if (skipReason) return t.skip(skipReason);
    const report = nativeReport(adapter);
    await page.open('file://' + report);
    for (const [paper, width, height] of [['A4', 8.27, 11.69], ['Letter', 8.5, 11]]) {
      const pdf = path.join(scratch, `report-${adapter}-${paper}.pdf`);
      fs.writeFileSync(pdf, await page.printToPdf({ paperWidth: width, paperHeight: height, printBackground: true }));
      const info = spawnSync('pdfinfo', [pdf], { encoding: 'utf8' });
      assert.equal(info.status, 0, info.stderr);
      const pages = Number(/^Pages:\s+(\d+)/m.exec(info.stdout)[1]);
      assert.ok(pages >= 1 && pages <= 3, `${paper}: ${pages} pages`);
      const text = spawnSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
      assert.equal(text.status, 0, text.stderr);
      assert.match(text.stdout, /^C:\s+-0\.1162\s+0\.2797$/m, paper);
      assert.match(text.stdout, /Статистическое среднеквадратичное отклонение:\s+0\.0031/, paper);
      // Each plot page on a sheet of its own, after the reports' sheet.
      const sheets = text.stdout.split('\f');
      assert.ok(/Plot page 1 of 2/.test(sheets[1]) && /Plot page 2 of 2/.test(sheets[2]), `${paper} sheets`);
    }
  });
}

test('no uncaught exception and no console error in the report runs', (t) => {
  if (skipReason) return t.skip(skipReason);
  assert.deepEqual(page.problems, []);
});
