// The program in headless Chromium against the native build: the reports in the console pane,
// the plot pages on the canvas pixel for pixel, Ctrl-C at every wait, the memory shortage and
// bad settings from the address. Skipped, with a line saying why, where Chromium cannot start.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { serve, launch } = require('./browser.js');
const { readPng } = require('./png.js');

const NATIVE = process.env.LSQLAB_EXE;
const SITE = process.env.LSQLAB_SITE;
const ENTER = { key: 'Enter', code: 'Enter', text: '\r', keyCode: 13 };
const CTRL_C = { key: 'c', code: 'KeyC', modifiers: 2, keyCode: 67 };
const ALT_C = { key: 'c', code: 'KeyC', modifiers: 1, keyCode: 67 };
const F1 = { key: 'F1', code: 'F1', keyCode: 112 };
const ARROW_UP = { key: 'ArrowUp', code: 'ArrowUp', keyCode: 38 };
const CYRILLIC_YA = { key: 'я', code: 'KeyZ', text: 'я', keyCode: 90 };
const SHORTAGE_BANNER = '\nНЕХВАТКА ОПЕРАТИВНОЙ ПАМЯТИ...  См. файл SORRY.INF\n';

let server = null;
let page = null;
let skipReason = null;

before(async () => {
  assert.ok(NATIVE && SITE, 'LSQLAB_EXE and LSQLAB_SITE name the native program and the built page');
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
    if (server) await server.close();  // a server left open would keep the test run alive
  }
});

// The native program run headless in a fresh directory without input.
function runNative(env) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lsqlab-native-'));
  const run = spawnSync(NATIVE, [], {
    cwd: dir, stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, LSQLAB_SCREEN: 'png', LSQLAB_PNG_FORM: 'raw', LSQLAB_PNG_DIR: dir, ...env },
  });
  const file = (name) => fs.readFileSync(path.join(dir, name));
  const result = { status: run.status, stdout: run.stdout.toString('utf8'), stderr: run.stderr.toString('utf8'), file };
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  return result;
}

const pane = () => page.evaluate('document.getElementById("console").textContent');
const status = () => page.evaluate('document.getElementById("status").textContent');
const waits = () => page.evaluate('Number(document.body.dataset.waits || 0)');
const untilWait = (n) => page.waitFor(`Number(document.body.dataset.waits || 0) >= ${n} || document.body.dataset.exitCode`);
const untilExit = () => page.waitFor('document.body.dataset.exitCode').then(Number);

async function start(query) {
  await page.open(`${server.url}index.html${query ? '?' + query : ''}`);
}

// Presses Enter at each wait from the current one until wait n has begun.
async function advanceTo(n) {
  await untilWait(1);
  for (let k = (await waits()) + 1; k <= n; k++) {
    await page.press(ENTER);
    await untilWait(k);
  }
  assert.equal(await waits(), n);
}

// The canvas's pixels against a native page picture, pixel for pixel.
async function assertCanvasIs(png, label) {
  const canvas = await page.evaluate(`(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, data: btoa(s) };
  })()`);
  const expected = readPng(png);
  assert.deepEqual([canvas.width, canvas.height], [expected.width, expected.height], `${label}: canvas size`);
  const rgba = Buffer.from(canvas.data, 'base64');
  let differing = 0;
  let first = null;
  for (let i = 0; i < expected.width * expected.height; i++) {
    const same = rgba[i * 4] === expected.rgb[i * 3] && rgba[i * 4 + 1] === expected.rgb[i * 3 + 1] &&
      rgba[i * 4 + 2] === expected.rgb[i * 3 + 2] && rgba[i * 4 + 3] === 255;
    if (!same && differing++ === 0) first = [i % expected.width, Math.floor(i / expected.width)];
  }
  assert.equal(differing, 0, `${label}: ${differing} pixels differ, the first at ${first}`);
}

for (const adapter of ['ega', 'hercules']) {
  test(`${adapter}: the reports and both plot pages are the native program's`, async (t) => {
    if (skipReason) return t.skip(skipReason);
    const native = runNative({ LSQLAB_ADAPTER: adapter });
    assert.equal(native.status, 0);
    await start(`adapter=${adapter}`);

    await advanceTo(1);
    const fitReport = await pane();
    assert.ok(fitReport.startsWith('\n       Вариант 27.  Аппроксимация по методу МНК  ( m = 11, n = 2 )\n'));
    assert.match(await status(), /report/);
    await advanceTo(2);
    assert.equal(fitReport + await pane(), native.stdout, 'the pane shows each report after clearing the screen');

    for (const n of [1, 2]) {
      await advanceTo(2 + n);
      assert.match(await status(), /plot page/);
      await assertCanvasIs(native.file(`lsqlab-page${n}.png`), `${adapter} page ${n}`);
    }
    const shown = await page.evaluate(`(() => {
      const c = document.getElementById('screen');
      return { ratio: c.clientWidth / c.clientHeight, rendering: getComputedStyle(c).imageRendering };
    })()`);
    assert.ok(Math.abs(shown.ratio - 4 / 3) < 0.01, `shown at 4:3, not ${shown.ratio}`);
    assert.equal(shown.rendering, 'pixelated');

    await page.press(ENTER);
    assert.equal(await untilExit(), 0);
    assert.match(await page.evaluate('document.getElementById("result").textContent'), /normally/);
    assert.equal(await page.evaluate('document.body.classList.contains("graphics")'), false, 'text mode again');
  });

  test(`${adapter}: Ctrl-C at each of the four waits ends the run with 5`, async (t) => {
    if (skipReason) return t.skip(skipReason);
    for (const wait of [1, 2, 3, 4]) {
      await start(`adapter=${adapter}`);
      await advanceTo(wait);
      await page.press(CTRL_C);
      assert.equal(await untilExit(), 5, `Ctrl-C at wait ${wait}`);
      assert.equal(await waits(), wait, 'no wait after Ctrl-C');
    }
  });
}

test('Alt+letter, function, arrow and Cyrillic keys go on like any key and never stop the run', async (t) => {
  if (skipReason) return t.skip(skipReason);
  await start('');
  await untilWait(1);
  for (const [key, next] of [[ALT_C, 2], [F1, 3], [ARROW_UP, 4]]) {
    await page.press(key);
    await untilWait(next);
    assert.equal(await page.evaluate('document.body.dataset.exitCode'), undefined, `${key.key} stopped the run`);
    assert.equal(await waits(), next);
  }
  await page.press(CYRILLIC_YA);
  assert.equal(await untilExit(), 0);
});

test('"Save picture" downloads the page in its display form: EGA pixels 3 × 4, Hercules 2 × 3', async (t) => {
  if (skipReason) return t.skip(skipReason);
  for (const [adapter, wide, high] of [['ega', 3, 4], ['hercules', 2, 3]]) {
    const native = runNative({ LSQLAB_ADAPTER: adapter });
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lsqlab-download-'));
    await page.downloadInto(dir);
    await start(`adapter=${adapter}`);
    await advanceTo(4);
    await page.evaluate('document.getElementById("save").click()');
    const saved = path.join(dir, 'lsqlab-page2.png');
    for (let tries = 0; !fs.existsSync(saved) && tries < 1000; tries++) await new Promise((r) => setTimeout(r, 10));
    const picture = readPng(fs.readFileSync(saved));
    const page2 = readPng(native.file('lsqlab-page2.png'));
    fs.rmSync(dir, { recursive: true, force: true });
    assert.deepEqual([picture.width, picture.height], [page2.width * wide, page2.height * high], adapter);
    let differing = 0;
    for (let y = 0; y < picture.height; y++) {
      for (let x = 0; x < picture.width; x++) {
        const from = (Math.floor(y / high) * page2.width + Math.floor(x / wide)) * 3;
        if (!picture.rgb.subarray((y * picture.width + x) * 3, (y * picture.width + x) * 3 + 3).equals(page2.rgb.subarray(from, from + 3))) differing++;
      }
    }
    assert.equal(differing, 0, `${adapter}: ${differing} pixels of the saved picture differ`);
  }
});

// The page's shortage report, fetched from its download link.
const offeredReport = () => page.evaluate(`(async () => {
  const link = document.getElementById('report');
  if (link.hidden) return null;
  const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
  return { name: link.download, latin1: String.fromCharCode.apply(null, bytes) };
})()`);

test('a memory shortage shows the banner and offers the native program\'s sorry.inf', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const native = runNative({ LSQLAB_HEAP_LIMIT: '100' });
  assert.equal(native.status, 5);
  assert.ok(native.stdout.endsWith(SHORTAGE_BANNER));
  await start('heap_limit=100');
  assert.equal(await untilExit(), 5);
  assert.equal(await pane(), SHORTAGE_BANNER);
  const report = await offeredReport();
  assert.ok(report, 'the report is offered');
  assert.equal(report.name, 'sorry.inf');
  assert.equal(Buffer.from(report.latin1, 'latin1').toString('hex'), native.file('sorry.inf').toString('hex'));
});

test('the first request refused (heap_fail_at=1) is a shortage with its report', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const native = runNative({ LSQLAB_HEAP_FAIL_AT: '1' });
  await start('heap_fail_at=1');
  assert.equal(await untilExit(), 5);
  assert.equal(await pane(), SHORTAGE_BANNER);
  const report = await offeredReport();
  assert.ok(report, 'the report is offered');
  const firstLine = (bytes) => bytes.subarray(0, bytes.indexOf(0x0A) + 1).toString('hex');
  assert.equal(firstLine(Buffer.from(report.latin1, 'latin1')), firstLine(native.file('sorry.inf')),
    'the refused request as the native program reports it (the free figure is the machine\'s)');
});

// Makes the pane refuse standard output after its first 100 bytes (the page's write entry
// throws, as a broken pane would); standard error still gets through.
const REFUSING_PANE = `(() => {
  let module;
  Object.defineProperty(window, 'Module', { configurable: true, get: () => module, set: (value) => {
    if (value === module) return;
    module = value;
    const write = value.page.write;
    let bytes = 0;
    value.page.write = (byte) => { if (++bytes > 100) throw new Error('refused'); write(byte); };
  } });
})()`;

test('a report the pane refuses ends the run with 3, with the reason and the code in words', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const restore = await page.beforeScripts(REFUSING_PANE);
  try {
    await start('');
    await advanceTo(4);
    await page.press(ENTER);
    assert.equal(await untilExit(), 3);
  } finally {
    await restore();
  }
  assert.match(await pane(), /^lsqlab: cannot write standard output: .+\n$/m);
  assert.match(await page.evaluate('document.getElementById("result").textContent'), /output could not be written/);
});

test('a bad setting in the address runs nothing and shows the terminal\'s message', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const cases = [
    ['adapter=vga', { LSQLAB_ADAPTER: 'vga' }],
    ['adapter=', { LSQLAB_ADAPTER: '' }],
    ['heap_limit=12x', { LSQLAB_HEAP_LIMIT: '12x' }],
    ['heap_fail_at=0', { LSQLAB_HEAP_FAIL_AT: '0' }],
  ];
  for (const [query, env] of cases) {
    const native = runNative(env);
    assert.equal(native.status, 2, query);
    await start(query);
    assert.equal(await untilExit(), 2, query);
    assert.equal(await pane(), native.stderr, query);
    assert.equal(await waits(), 0, `${query}: no wait`);
    assert.equal(await page.evaluate('document.getElementById("save").disabled'), true, `${query}: no page drawn`);
  }
});
