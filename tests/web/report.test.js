// The run's HTML report in Chromium: the page's "Save report" gives the native program's file
// but for the date; the native file of either adapter, a name typed into its field, printed to
// PDF on A4 and Letter keeps to three sheets none more than half blank, with its headings,
// coefficients and deviations in its text and each plot at least 14 cm wide (pdfinfo,
// pdftotext, pdfimages, pdftoppm of poppler-utils); axe-core finds no violation in it.
// With LSQLAB_DOCS_DIR set, the A4 sheets of the EGA report go there as the README's pictures.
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
function nativeReport(adapter, env = {}) {
  const dir = fs.mkdtempSync(path.join(scratch, 'native-'));
  const report = path.join(dir, 'lsqlab-report.html');
  const run = spawnSync(NATIVE, [], {
    cwd: dir, stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, LSQLAB_SCREEN: 'png', LSQLAB_PNG_DIR: dir, LSQLAB_ADAPTER: adapter, LSQLAB_REPORT_HTML: report, ...env },
  });
  assert.equal(run.status, 0, run.stderr.toString());
  return report;
}

// The date, and the commit the build was configured at, are the only parts that may differ.
const undated = (html) => html
  .replace(/<time datetime="[0-9-]+">[0-9-]+<\/time>/g, '<time>DATE</time>')
  .replace(/lsqlab [0-9.]+( \([0-9a-f]+\))?\.<\/p>\n<\/footer>/, 'lsqlab VERSION.</p></footer>');

// The document's words: Russian unless the page's language chosen in the address is English;
// the report's own setting counts over it.
for (const [adapter, query, language] of [['ega', '', 'ru'], ['hercules', '&lang=en', 'en'], ['ega', '&lang=en&report_lang=ru', 'ru']]) {
  test(`${adapter}${query}: "Save report" offers the native program's HTML file in ${language} but for the date`, async (t) => {
    if (skipReason) return t.skip(skipReason);
    await page.open(`${server.url}index.html?adapter=${adapter}${query}`);
    for (let wait = 1; wait <= 4; wait++) {
      await page.waitFor(`Number(document.body.dataset.waits || 0) >= ${wait}`);
      await page.press(ENTER);
    }
    assert.equal(await page.waitFor('document.body.dataset.exitCode'), '0');
    const link = await page.evaluate('(({ download, textContent }) => ({ download, textContent }))(document.getElementById("report-html"))');
    assert.deepEqual(link, { download: 'lsqlab-report.html', textContent: 'Save report (HTML)' });
    const saved = await page.evaluate('fetch(document.getElementById("report-html").href).then((r) => r.text())');
    const native = fs.readFileSync(nativeReport(adapter, { LSQLAB_REPORT_LANG: language }), 'utf8');
    assert.match(saved, new RegExp(`^<!DOCTYPE html>\n<html lang="${language}">`));
    assert.match(saved, /<time datetime="\d{4}-\d\d-\d\d">/);
    assert.equal(undated(saved), undated(native));
  });
}

// The lowest row with ink on each sheet, as a fraction of the sheet's height (pdftoppm's
// grey picture at 20 dpi).
function inkDepths(pdf) {
  const prefix = `${pdf}-sheet`;
  const run = spawnSync('pdftoppm', ['-r', '20', '-gray', pdf, prefix], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const sheets = fs.readdirSync(path.dirname(pdf)).filter((name) => name.startsWith(path.basename(prefix))).sort();
  return sheets.map((name) => {
    const bytes = fs.readFileSync(path.join(path.dirname(pdf), name));
    const header = /^P5\s+(\d+)\s+(\d+)\s+\d+\s/.exec(bytes.subarray(0, 40).toString('latin1'));
    const [width, height] = [Number(header[1]), Number(header[2])];
    const pixels = bytes.subarray(header[0].length);
    let lowest = 0;
    for (let y = 0; y < height; y++) {
      if (pixels.subarray(y * width, (y + 1) * width).some((grey) => grey < 160)) lowest = y;
    }
    return lowest / height;
  });
}

// Widths in centimetres of the pictures in the PDF, from pdfimages -list (pixels and x-ppi).
function pictureWidthsCm(pdf) {
  const list = spawnSync('pdfimages', ['-list', pdf], { encoding: 'utf8' });
  assert.equal(list.status, 0, list.stderr);
  return list.stdout.split('\n').slice(2).filter((line) => line.trim()).map((line) => {
    const fields = line.trim().split(/\s+/);
    return (Number(fields[3]) / Number(fields[12])) * 2.54;
  });
}

const HEADINGS = ['Лабораторная работа', 'Задание', 'Данные и отклонения', 'Отчёт 1. Аппроксимация по методу МНК',
  'Отчёт 2. Табулирование G(x) и F(x)', 'График 1.', 'График 2.', 'Выводы'];
// Rows of the samples table: i, x, y, F(x) and y - F(x) at four decimals (F(0) = 0.1646,
// F(5) = 0.2809, F(10) = 0.2990 for the fitted model).
const ROWS = [/^\s*0\s+0\.0\s+0\.1600\s+0\.1646\s+-0\.0046\s*$/m, /^\s*5\s+5\.0\s+0\.2820\s+0\.2809\s+0\.0011\s*$/m,
  /^\s*10\s+10\.0\s+0\.2980\s+0\.2990\s+-0\.0010\s*$/m];
const STUDENT = 'Иванова А. Б.';

for (const adapter of ['ega', 'hercules']) {
  test(`${adapter}: the native report, filled in, prints on at most three sheets of A4 and of Letter, none half blank`, async (t) => {
    if (skipReason) return t.skip(skipReason);
    const report = nativeReport(adapter);
    await page.open('file://' + report);
    // The student's name typed into its field as a reader would.
    await page.evaluate('document.querySelector("[aria-labelledby=student-label]").focus()');
    for (const letter of STUDENT) await page.press({ key: letter, code: '', text: letter });
    assert.equal(await page.evaluate('document.querySelector("[aria-labelledby=student-label]").textContent'), STUDENT);
    assert.equal(await page.evaluate('document.querySelectorAll("[contenteditable=true]").length'), 5);
    await page.evaluate('document.activeElement.blur()');  // printed as a student prints it, no caret
    // The fields outlined on the screen, not on paper.
    const outlines = 'Array.from(document.querySelectorAll("[contenteditable=true]"), (e) => getComputedStyle(e).outlineStyle)';
    assert.deepEqual(await page.evaluate(outlines), Array(5).fill('dashed'));
    await page.emulateMedia('print');
    assert.deepEqual(await page.evaluate(outlines), Array(5).fill('none'));
    await page.emulateMedia('');
    for (const [paper, width, height] of [['A4', 8.27, 11.69], ['Letter', 8.5, 11]]) {
      const pdf = path.join(scratch, `report-${adapter}-${paper}.pdf`);
      fs.writeFileSync(pdf, await page.printToPdf({ paperWidth: width, paperHeight: height, printBackground: true }));
      const info = spawnSync('pdfinfo', [pdf], { encoding: 'utf8' });
      assert.equal(info.status, 0, info.stderr);
      const pages = Number(/^Pages:\s+(\d+)/m.exec(info.stdout)[1]);
      assert.ok(pages >= 1 && pages <= 3, `${paper}: ${pages} pages`);
      const depths = inkDepths(pdf);
      assert.equal(depths.length, pages);
      depths.forEach((depth, n) => assert.ok(depth >= 0.5, `${paper} sheet ${n + 1} ends at ${depth.toFixed(2)} of its height`));
      const text = spawnSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
      assert.equal(text.status, 0, text.stderr);
      for (const heading of HEADINGS) assert.ok(text.stdout.includes(heading), `${paper}: ${heading}`);
      assert.ok(text.stdout.includes(STUDENT), `${paper}: the typed name is printed`);
      assert.match(text.stdout, /^C:\s+-0\.1162\s+0\.2797$/m, paper);
      assert.match(text.stdout, /Статистическое среднеквадратичное отклонение:\s+0\.0031/, paper);
      for (const row of ROWS) assert.match(text.stdout, row, paper);
      assert.match(text.stdout, /= 7\.6723e-05/, paper);
      assert.match(text.stdout, /√\(7\.6723e-05 \/ 8\) = 0\.0031/, paper);
      const widths = pictureWidthsCm(pdf);
      assert.equal(widths.length, 2, `${paper}: both plots`);
      widths.forEach((cm) => assert.ok(cm >= 14, `${paper}: a plot ${cm.toFixed(1)} cm wide`));
      if (process.env.LSQLAB_DOCS_DIR && adapter === 'ega' && paper === 'A4') writeDocsSheets(pdf);
    }
  });
}

// The README's pictures of the printed document: each A4 sheet at 40 dpi.
function writeDocsSheets(pdf) {
  const run = spawnSync('pdftoppm', ['-r', '40', '-png', pdf, path.join(process.env.LSQLAB_DOCS_DIR, 'report-sheet')]);
  assert.equal(run.status, 0, String(run.stderr));
}

for (const adapter of ['ega', 'hercules']) {
  test(`${adapter}: axe-core finds no violation in the native report`, async (t) => {
    if (skipReason) return t.skip(skipReason);
    await page.open('file://' + nativeReport(adapter));
    await page.evaluate(fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8'));
    const results = await page.evaluate('axe.run(document).then((r) => ({ violations: r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`), passes: r.passes.length }))');
    assert.deepEqual(results.violations, []);
    assert.ok(results.passes > 10, `${results.passes} rules passed`);
  });
}

test('no uncaught exception and no console error in the report runs', (t) => {
  if (skipReason) return t.skip(skipReason);
  assert.deepEqual(page.problems, []);
});
