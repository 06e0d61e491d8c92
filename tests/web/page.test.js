// The program in headless Chromium against the native build: the reports in the console pane,
// the plot pages on the canvas pixel for pixel, Ctrl-C at every wait, the memory shortage and
// bad settings from the address; a phone's run by touch, the layout and the pane's font at
// many sizes, no layout shift, the page's languages, axe at every screen, the sharp scaling,
// the saved files, the site offline and its new builds, its icons. Skipped, with a line saying
// why, where Chromium cannot start.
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
const SCREENSHOTS = path.join(__dirname, '..', '..', 'build-web', 'screenshots');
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

// The native program run headless in a fresh directory with standard input at its end, on
// a dumb terminal: its standard output is the reports alone.
function runNative(env) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lsqlab-native-'));
  const run = spawnSync(NATIVE, [], {
    cwd: dir, stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, TERM: 'dumb', LSQLAB_SCREEN: 'png', LSQLAB_PNG_FORM: 'raw', LSQLAB_PNG_DIR: dir, ...env },
  });
  const files = Object.fromEntries(fs.readdirSync(dir).map((name) => [name, fs.readFileSync(path.join(dir, name))]));
  fs.rmSync(dir, { recursive: true, force: true });
  return { status: run.status, stdout: run.stdout, text: run.stdout.toString('utf8'), stderr: run.stderr.toString('utf8'), file: (name) => files[name] };
}

const text = (id) => page.evaluate(`document.getElementById(${JSON.stringify(id)}).textContent`);
const pane = () => text('console');
const status = () => text('status');
const disabled = (id) => page.evaluate(`document.getElementById(${JSON.stringify(id)}).disabled`);
const nextFrame = () => page.evaluate('new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))');
const waits = () => page.evaluate('Number(document.body.dataset.waits || 0)');
const untilWait = (n) => page.waitFor(`Number(document.body.dataset.waits || 0) >= ${n} || document.body.dataset.exitCode`);
const untilExit = () => page.waitFor('document.body.dataset.exitCode').then(Number);

async function start(query) {
  await page.open(`${server.url}index.html${query ? '?' + query : ''}`);
}

// Resolves once check() holds, polling the state it reads; rejects after timeoutMs.
async function until(check, what, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 2));
  }
}

// The bytes of the first download named name among those begun after the first `since`,
// once Chromium has completed it: the file of that name exists, empty, from the start. A file
// still short of what Chromium received is waited for, so that a short file says whether the
// page gave too little or the file was read too early.
async function downloaded(dir, name, since = 0) {
  let download = null;
  await until(() => (download = page.downloads.slice(since).find((d) => d.name === name)) && download.ended, name);
  assert.ok(download.completed, `the download of ${name} was cancelled`);
  const file = path.join(dir, name);
  await until(() => fs.statSync(file).size >= download.bytes, `${name} to hold the ${download.bytes} bytes Chromium received`, 2000)
    .catch((error) => assert.fail(`${error.message}: it holds ${fs.statSync(file).size}`));
  return fs.readFileSync(file);
}
// Removes a download folder once Chromium has finished with every download.
async function removeDownloads(dir) {
  await until(() => page.downloads.every((d) => d.ended), 'the downloads to end');
  fs.rmSync(dir, { recursive: true, force: true });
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

// The page's pixels as the module gave them (the canvas behind the one shown) against a
// native page picture, pixel for pixel.
async function assertCanvasIs(png, label) {
  const canvas = await page.evaluate(`(() => {
    const c = document.getElementById('page');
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

const PHONE = { width: 390, height: 844, scale: 3, touch: true };
// What the status line calls page 2 on each adapter: its curves in the colours shown.
const PAGE2_WORDS = { ega: 'plot page 2 of 2: G (red) and F (yellow)', hercules: 'plot page 2 of 2: G (dark) and F (lit)' };

// A whole run against the native program's, going on at each wait by goOn(wait): both
// reports in the pane, both pages on the canvas with their words, the end in words.
async function assertWholeRun(adapter, goOn) {
  const native = runNative({ LSQLAB_ADAPTER: adapter });
  assert.equal(native.status, 0);
  await start(`adapter=${adapter}`);
  const announced = [];
  await untilWait(1);
  const fitReport = await pane();
  assert.ok(fitReport.startsWith('\n       Вариант 27.  Аппроксимация по методу МНК  ( m = 11, n = 2 )\n'));
  for (let wait = 1; wait <= 4; wait++) {
    assert.equal(await waits(), wait);
    assert.equal(await disabled('continue'), false, `Continue at wait ${wait}`);
    assert.equal(await disabled('stop'), false, `Stop at wait ${wait}`);
    assert.equal(await disabled('save'), wait < 3, `Save picture at wait ${wait}`);
    assert.equal(await disabled('save-report'), wait < 2, `Save report at wait ${wait}`);
    announced.push(await text('announce'));
    if (wait === 2) assert.equal(fitReport + await pane(), native.text, 'the pane shows each report after clearing the screen');
    if (wait >= 3) {
      const n = wait - 2;
      await assertCanvasIs(native.file(`lsqlab-page${n}.png`), `${adapter} page ${n}`);
      const label = await page.evaluate('document.getElementById("screen").getAttribute("aria-label")');
      assert.match(label, new RegExp(`^Plot page ${n} of 2: .*x from .*y from .*F\\(x\\) = `), `${adapter} page ${n} label`);
    }
    await goOn(wait);
    await untilWait(wait + 1);
  }
  assert.equal(await untilExit(), 0);
  assert.equal(await text('result'), 'The run ended: normal end (exit code 0).');
  assert.equal(await page.evaluate('document.body.classList.contains("graphics")'), false, 'text mode again');
  // The pane was hidden while the pages were up: back in text mode it still shows the columns in use.
  const overflow = await page.evaluate('(({ scrollWidth, clientWidth }) => scrollWidth - clientWidth)(document.getElementById("console"))');
  assert.ok(overflow <= 0, `the pane overflows by ${overflow} px after the plot pages`);
  assert.equal(await disabled('save'), true, 'no page shown after the run');
  assert.equal(await disabled('continue'), true, 'no wait after the run');
  return announced;
}

for (const adapter of ['ega', 'hercules']) {
  test(`${adapter}: the reports and both plot pages are the native program's, each screen announced once`, async (t) => {
    if (skipReason) return t.skip(skipReason);
    const statuses = [];
    const announced = await assertWholeRun(adapter, async () => {
      statuses.push(await status());
      await page.press(ENTER);
    });
    // Each wait's status names its screen and says what a key does there, as the titles do.
    const keys = ' — any key continues, Ctrl-C quits';
    const page2 = PAGE2_WORDS[adapter][0].toUpperCase() + PAGE2_WORDS[adapter].slice(1);
    assert.deepEqual(statuses, ['Report 1 of 2' + keys, 'Report 2 of 2' + keys, 'Plot page 1 of 2' + keys, page2 + keys]);
    // One sentence a screen in the live region, with the report's own figures; the pane itself
    // is not read out.
    assert.deepEqual(announced.slice(0, 2), [
      'Report 1 of 2: the coefficients C are -0.1162 and 0.2797; the standard deviation is 0.0031.',
      'Report 2 of 2: G(x) and F(x) tabulated for x from 0.0 to 10.0.',
    ]);
    for (const n of [1, 2]) assert.match(announced[n + 1], new RegExp(`^Plot page ${n} of 2: .*F\\(x\\) = -0\\.1162 \\+ 0\\.2797`));
    assert.equal(await page.evaluate('document.getElementById("console").getAttribute("aria-live")'), null);
    assert.equal(await page.evaluate('document.querySelectorAll("pre[aria-label], pre [aria-label]").length'), 0);
    // At the end both plot pages are offered, each the native program's display-form file.
    const display = runNative({ LSQLAB_ADAPTER: adapter, LSQLAB_PNG_FORM: 'display' });
    for (const n of [1, 2]) {
      const offered = await page.evaluate(`(async () => {
        const link = document.getElementById('save-page${n}');
        if (link.hidden) return null;
        const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
        return { name: link.download, latin1: String.fromCharCode.apply(null, bytes) };
      })()`);
      assert.ok(offered, `page ${n} offered at the end`);
      assert.equal(offered.name, `lsqlab-page${n}.png`);
      assert.ok(Buffer.from(offered.latin1, 'latin1').equals(display.file(`lsqlab-page${n}.png`)), `${adapter}: page ${n} is the native display-form file`);
    }
    // The download links look as the buttons do.
    const looks = await page.evaluate(`['again', 'report-html', 'save-page1'].map((id) => {
      const style = getComputedStyle(document.getElementById(id));
      return [style.backgroundColor, style.borderTopStyle, style.borderTopColor, style.borderRadius, style.minHeight, style.color].join(' ');
    })`);
    assert.deepEqual(looks, [looks[0], looks[0], looks[0]]);
  });

  test(`${adapter}: Ctrl-C at each of the four waits ends the run with 5, said so`, async (t) => {
    if (skipReason) return t.skip(skipReason);
    for (const wait of [1, 2, 3, 4]) {
      await start(`adapter=${adapter}`);
      await advanceTo(wait);
      await page.press(CTRL_C);
      assert.equal(await untilExit(), 5, `Ctrl-C at wait ${wait}`);
      assert.equal(await waits(), wait, 'no wait after Ctrl-C');
      assert.match(await text('result'), /stopped by Ctrl-C or Stop/);
    }
  });
}

test('on a phone, by touch alone: taps and Continue run it through as the native program; Stop ends any wait with 5', async (t) => {
  if (skipReason) return t.skip(skipReason);
  await page.emulate(PHONE);
  try {
    for (const adapter of ['ega', 'hercules']) {
      await assertWholeRun(adapter, async (wait) => {
        if (adapter === 'ega' && wait === 4) {
          fs.mkdirSync(SCREENSHOTS, { recursive: true });
          fs.writeFileSync(path.join(SCREENSHOTS, 'phone.png'), await page.screenshot({ x: 0, y: 0, width: 390, height: 844, scale: 0.5 }));
        }
        await page.tap(wait % 2 ? '#terminal' : '#continue');
      });
    }
    // The buttons and the download links the end of the run offers.
    const sizes = await page.evaluate(`[...document.querySelectorAll('button:not([hidden]), #controls a:not([hidden])')].map((b) => [b.id, b.offsetWidth, b.offsetHeight])`);
    assert.ok(sizes.some(([id]) => id === 'report-html'), 'the HTML report offered at the end');
    for (const [id, width, height] of sizes) assert.ok(width >= 44 && height >= 44, `${id} is ${width}×${height}`);
    for (const wait of [1, 2, 3, 4]) {
      await start('');
      await untilWait(1);
      for (let k = 2; k <= wait; k++) {
        await page.tap('#terminal');
        await untilWait(k);
      }
      await page.tap('#stop');
      assert.equal(await untilExit(), 5, `Stop at wait ${wait}`);
      assert.equal(await waits(), wait);
      assert.match(await text('result'), /stopped by Ctrl-C or Stop/);
    }
  } finally {
    await page.emulate(null);
  }
});

test('taps and keys given ahead of the waits answer them in their order', async (t) => {
  if (skipReason) return t.skip(skipReason);
  // Just before the first wait begins: a tap, then Ctrl-C, which must answer the second wait.
  const restore = await page.beforeScripts(`(() => {
    let module;
    Object.defineProperty(window, 'Module', { configurable: true, get: () => module, set: (value) => {
      if (value === module) return;
      module = value;
      const waitKey = value.page.waitKey;
      let first = true;
      value.page.waitKey = (...args) => {
        if (first) {
          first = false;
          const terminal = document.getElementById('terminal');
          terminal.click();
          terminal.dispatchEvent(new KeyboardEvent('keydown', { key: 'c', code: 'KeyC', ctrlKey: true, bubbles: true }));
        }
        waitKey(...args);
      };
    } });
  })()`);
  try {
    await start('');
    assert.equal(await untilExit(), 5);
  } finally {
    await restore();
  }
  assert.equal(await waits(), 2);
});

test('fits every screen: no sideways scroll, the columns in use whole, the canvas 4:3 within the viewport', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const sizes = [];
  for (const [short, long] of [[320, 568], [390, 844], [768, 1024], [1024, 1366], [1280, 1600]])
    sizes.push({ width: short, height: long, scale: 2, touch: short < 1024 }, { width: long, height: short, scale: 2, touch: short < 1024 });
  const measure = () => page.evaluate(`(() => {
    const pane = document.getElementById('console');
    const canvas = document.getElementById('screen').getBoundingClientRect();
    const main = document.getElementById('terminal').getBoundingClientRect();
    const status = document.getElementById('status').getBoundingClientRect();
    return {
      scrollWidth: document.documentElement.scrollWidth, viewport: innerWidth, viewportHeight: innerHeight,
      scrollHeight: document.documentElement.scrollHeight,
      // Words clipped to nothing on purpose are read out only, and cut by none.
      sideOverflow: Math.max(...[...document.querySelectorAll('#side *')].filter((e) => e.offsetParent && getComputedStyle(e).clipPath === 'none')
        .map((e) => e.scrollWidth - e.clientWidth)),
      sideScroll: (({ scrollHeight, clientHeight }) => scrollHeight - clientHeight)(document.getElementById('side')),
      paneOverflow: pane.scrollWidth - pane.clientWidth, paneRight: pane.getBoundingClientRect().right,
      paneRows: Math.round(pane.clientHeight / parseFloat(getComputedStyle(pane).lineHeight)),
      canvas: { left: canvas.left, right: canvas.right, bottom: canvas.bottom, width: canvas.width, height: canvas.height },
      mainWidth: main.width, mainTop: main.top, statusBottom: status.bottom,
    };
  })()`);
  try {
    // Each adapter in one of the page's languages: the Russian words are the longer.
    for (const [adapter, language] of [['ega', 'en'], ['hercules', 'ru']]) {
      const screenTops = {};  // by size, at report 1: where the screen stays at every wait
      await start(`adapter=${adapter}&lang=${language}`);
      // Page 2's status line is the longest; at the end the most controls are offered.
      for (const wait of [1, 4, 'the end']) {
        if (wait === 'the end') {
          await advanceTo(4);
          await page.press(ENTER);
          await untilExit();
        } else {
          await advanceTo(wait);
        }
        for (const size of sizes) {
          const label = `${adapter} ${language} at ${wait === 'the end' ? wait : 'wait ' + wait}, ${size.width}×${size.height}`;
          await page.emulate(size);
          await nextFrame();
          const m = await measure();
          assert.equal(m.viewport, size.width, label);
          assert.ok(m.scrollWidth <= m.viewport, `${label}: the document scrolls sideways (${m.scrollWidth})`);
          // A phone held sideways: the page does not scroll, and no line of the column beside
          // the screen is cut.
          if (size.touch && size.width > size.height && size.height <= 540) {
            assert.ok(m.scrollHeight <= m.viewportHeight, `${label}: the page scrolls (${m.scrollHeight})`);
            assert.ok(m.sideOverflow <= 0, `${label}: the column beside the screen is cut by ${m.sideOverflow} px`);
            assert.ok(m.sideScroll <= 0, `${label}: the column beside the screen scrolls by ${m.sideScroll} px`);
          }
          assert.ok(m.statusBottom <= m.viewportHeight && m.mainTop < m.viewportHeight * 0.75, `${label}: the status line or the screen is off the first view`);
          const where = `${size.width}×${size.height}`;
          if (wait === 1) screenTops[where] = m.mainTop;
          else if (wait === 4) assert.equal(m.mainTop, screenTops[where], `${label}: the screen moved from report 1's place`);
          if (wait !== 4) {
            assert.ok(m.paneOverflow <= 0 && m.paneRight <= m.viewport, `${label}: the pane overflows by ${m.paneOverflow}`);
            assert.ok(m.paneRows >= 25, `${label}: ${m.paneRows} rows`);
          } else {
            assert.ok(Math.abs(m.canvas.width / m.canvas.height - 4 / 3) < 0.01, `${label}: ${m.canvas.width}×${m.canvas.height}`);
            assert.ok(m.canvas.left >= 0 && m.canvas.right <= m.viewport && m.canvas.height <= m.viewportHeight, `${label}: ${JSON.stringify(m.canvas)}`);
            if (size.width < size.height) assert.ok(m.canvas.width >= m.mainWidth - 1, `${label}: not the width`);
            else assert.ok(m.canvas.width >= m.mainWidth - 1 || m.canvas.height >= m.viewportHeight * 0.6, `${label}: neither the width nor the height`);
            // On a phone or tablet the whole page is in the first view, in either orientation.
            if (size.touch) assert.ok(m.canvas.bottom <= m.viewportHeight, `${label}: the page is not whole in the first view`);
          }
        }
        await page.emulate(null);
      }
    }
  } finally {
    await page.emulate(null);
  }
});

// Page 1's vertical grid lines: the columns of the native page where most rows are grid ink
// (grey on EGA, lit on Hercules), and the rows of its horizontal lines, left out of the sums.
function gridLines(png) {
  const grid = png.width === 720 ? 0xFF : 0x55;
  const ink = (x, y) => png.rgb[(y * png.width + x) * 3] === grid && png.rgb[(y * png.width + x) * 3 + 2] === grid;
  const columns = [];
  const rows = [];
  for (let x = 0; x < png.width; x++) {
    let n = 0;
    for (let y = 0; y < png.height; y++) n += ink(x, y);
    if (n > png.height / 2) columns.push(x);
  }
  for (let y = 0; y < png.height; y++) {
    let n = 0;
    for (let x = 0; x < png.width; x++) n += ink(x, y);
    if (n > png.width / 2) rows.push(y);
  }
  return { columns, rows };
}

test('sharp scaling: at fractional sizes every vertical grid line of page 1 carries the same ink', async (t) => {
  if (skipReason) return t.skip(skipReason);
  try {
    for (const adapter of ['ega', 'hercules']) {
      const native = readPng(runNative({ LSQLAB_ADAPTER: adapter }).file('lsqlab-page1.png'));
      const { columns, rows } = gridLines(native);
      assert.ok(columns.length >= 9 && rows.length >= 6, `${adapter} grid of page 1: ${columns.length} × ${rows.length}`);
      await start(`adapter=${adapter}`);
      await advanceTo(3);
      for (const width of [1040, 900]) {
        await page.emulate({ width, height: 1400 });
        await nextFrame();
        const box = await page.evaluate(`(() => {
          const r = document.getElementById('screen').getBoundingClientRect();
          return { x: r.left, y: r.top + scrollY, width: r.width, height: r.height };
        })()`);
        const sx = box.width / native.width;
        const sy = box.height / native.height;
        const label = `${adapter} at ${width} px (×${sx.toFixed(3)})`;
        assert.ok(sx % 1 > 0.1 && sx % 1 < 0.9, `a fractional factor: ${label}`);
        const shot = readPng(await page.screenshot({ ...box, scale: 1 }));
        // Rows of the frame away from the horizontal lines; the grey ink in a band across each
        // line (the EGA curves, yellow and red, are no grey).
        const band = [];
        for (let y = Math.ceil(rows[0] * sy); y < Math.floor(rows[rows.length - 1] * sy); y++)
          if (rows.every((r) => Math.abs(y - (r + 0.5) * sy) > sy + 2)) band.push(y);
        const ink = columns.slice(1, -1).map((column) => {
          let sum = 0;
          const centre = (column + 0.5) * sx;
          for (let x = Math.floor(centre - 1.5 * sx); x <= Math.ceil(centre + 1.5 * sx); x++) {
            for (const y of band) {
              const [r, g, b] = shot.rgb.subarray((y * shot.width + x) * 3, (y * shot.width + x) * 3 + 3);
              if (Math.abs(r - b) < 12 && Math.abs(g - b) < 12) sum += b;
            }
          }
          return sum;
        });
        const least = Math.min(...ink);
        const most = Math.max(...ink);
        assert.ok(least > 0 && most <= least * 1.3, `ink of the lines, ${label}: ${ink.join(', ')}`);
      }
      await page.emulate(null);
    }
  } finally {
    await page.emulate(null);
  }
});

test('on a box of a whole multiple the page is exact', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const native = readPng(runNative({}).file('lsqlab-page1.png'));
  try {
    // 1304 px wide less the margins is 1280: twice the page's width, and 960 high: 350 × 2 + 260.
    await page.emulate({ width: 1304, height: 1400 });
    await start('');
    await advanceTo(3);
    await nextFrame();
    const box = await page.evaluate(`(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { x: r.left, y: r.top + scrollY, width: r.width, height: r.height };
    })()`);
    assert.equal(box.width, 1280);
    assert.equal(await page.evaluate('document.body.dataset.multiple'), '2x2');
    const shot = readPng(await page.screenshot({ ...box, scale: 1 }));
    // Across, each page pixel twice, exactly, on a row of the screenshot inside a stretch of
    // equal page rows (the height, 960 for 350 rows, is no whole multiple).
    const rowOf = (y) => native.rgb.subarray(y * native.width * 3, (y + 1) * native.width * 3);
    const r = [...Array(native.height - 2).keys()].map((k) => k + 1).find((k) =>
      rowOf(k - 1).equals(rowOf(k)) && rowOf(k + 1).equals(rowOf(k)) && rowOf(k).includes(0x55) && rowOf(k).includes(0xFF));
    assert.ok(r, 'a stretch of three equal rows with grid and curve');
    const y = Math.floor((r + 0.5) * box.height / native.height);
    let differing = 0;
    for (let x = 0; x < shot.width; x++)
      if (!shot.rgb.subarray((y * shot.width + x) * 3, (y * shot.width + x) * 3 + 3).equals(rowOf(r).subarray(Math.floor(x / 2) * 3, Math.floor(x / 2) * 3 + 3))) differing++;
    assert.equal(differing, 0, `${differing} pixels of row ${y} are not page row ${r} doubled`);
  } finally {
    await page.emulate(null);
  }
});

test('"Save picture" downloads the page in its display form: EGA pixels 3 × 4, Hercules 2 × 3', async (t) => {
  if (skipReason) return t.skip(skipReason);
  for (const [adapter, wide, high] of [['ega', 3, 4], ['hercules', 2, 3]]) {
    const native = runNative({ LSQLAB_ADAPTER: adapter });
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lsqlab-download-'));
    await page.downloadInto(dir);
    await start(`adapter=${adapter}`);
    await advanceTo(4);
    const since = page.downloads.length;
    await page.evaluate('document.getElementById("save").click()');
    const picture = readPng(await downloaded(dir, 'lsqlab-page2.png', since));
    const page2 = readPng(native.file('lsqlab-page2.png'));
    await removeDownloads(dir);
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

test('"Save picture" is off before the first page; its download starts within 100 ms, 10 times of 10 on each adapter', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lsqlab-download-'));
  try {
    await page.downloadInto(dir);
    const delays = [];
    for (const adapter of ['ega', 'hercules']) {
      for (let run = 0; run < 10; run++) {
        await start(`adapter=${adapter}`);
        await advanceTo(2);
        assert.equal(await disabled('save'), true, 'no page shown yet');
        await page.press(ENTER);
        await untilWait(3);
        const before = page.downloads.length;
        const clicked = Date.now();
        await page.evaluate('document.getElementById("save").click()');
        await until(() => page.downloads.length > before, 'the download');
        assert.equal(page.downloads[before].name, 'lsqlab-page1.png');
        delays.push(page.downloads[before].at - clicked);
      }
    }
    t.diagnostic(`from the click to the download: ${delays.join(', ')} ms`);
    assert.ok(delays.every((ms) => ms <= 100), `from the click to the download: ${delays.join(', ')} ms`);
  } finally {
    await removeDownloads(dir);
  }
});

test('"Save report" downloads the native standard output byte for byte', async (t) => {
  if (skipReason) return t.skip(skipReason);
  for (const adapter of ['ega', 'hercules']) {
    const native = runNative({ LSQLAB_ADAPTER: adapter });
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lsqlab-download-'));
    try {
      await page.downloadInto(dir);
      await start(`adapter=${adapter}`);
      await advanceTo(4);
      await page.press(ENTER);
      assert.equal(await untilExit(), 0);
      const since = page.downloads.length;
      await page.evaluate('document.getElementById("save-report").click()');
      const saved = await downloaded(dir, 'lsqlab-report.txt', since);
      assert.equal(saved.toString('hex'), native.stdout.toString('hex'), adapter);
    } finally {
      await removeDownloads(dir);
    }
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
  assert.ok(native.text.endsWith(SHORTAGE_BANNER));
  await start('heap_limit=100');
  assert.equal(await untilExit(), 5);
  assert.equal(await pane(), SHORTAGE_BANNER);
  assert.match(await text('result'), /memory shortage/);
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
  assert.equal(await text('result'), 'The run ended: an output (report or picture) could not be written (exit code 3).');
});

test('a bad setting in the address runs nothing and shows the terminal\'s message', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const cases = [
    ['adapter=vga', { LSQLAB_ADAPTER: 'vga' }],
    ['adapter=', { LSQLAB_ADAPTER: '' }],
    ['heap_limit=12x', { LSQLAB_HEAP_LIMIT: '12x' }],
    ['heap_fail_at=0', { LSQLAB_HEAP_FAIL_AT: '0' }],
    ['report_lang=de', { LSQLAB_REPORT_LANG: 'de' }],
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

test('a setting given twice in the address: the last one counts, in the menu and in the run', async (t) => {
  if (skipReason) return t.skip(skipReason);
  for (const [query, adapter, width] of [['adapter=hercules&adapter=ega', 'ega', 640], ['adapter=ega&adapter=hercules', 'hercules', 720]]) {
    await start(query);
    await advanceTo(3);
    assert.equal(await page.evaluate('document.getElementById("adapter").value'), adapter, query);
    assert.equal(await page.evaluate('document.getElementById("page").width'), width, query);
  }
});

test('offline: once loaded, the site runs whole with its server gone; it is installable', async (t) => {
  if (skipReason) return t.skip(skipReason);
  // A server of its own: its origin's worker and caches are this test's alone.
  const own = await serve(SITE);
  let closed = false;
  try {
    const url = `${own.url}index.html?adapter=hercules`;
    await page.open(url);
    await page.waitFor('navigator.serviceWorker.ready.then(() => true)');
    assert.deepEqual(await page.installabilityErrors(), []);
    await own.close();
    closed = true;
    await page.open(url);
    await advanceTo(4);
    assert.equal(await page.evaluate('document.getElementById("page").width'), 720);
    await page.press(ENTER);
    assert.equal(await untilExit(), 0);
  } finally {
    if (!closed) await own.close();
  }
});

test('a new build\'s service worker takes over and removes the older build\'s cache', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const own = await serve(SITE);
  // The same site as another build: its worker names another cache.
  const next = fs.mkdtempSync(path.join(os.tmpdir(), 'lsqlab-site-'));
  try {
    fs.cpSync(SITE, next, { recursive: true });
    const worker = path.join(next, 'service-worker.js');
    const source = fs.readFileSync(worker, 'utf8');
    const cache = /const CACHE = '(lsqlab-[0-9a-f]+)'/.exec(source)[1];
    fs.writeFileSync(worker, source.replace(cache, 'lsqlab-next'));
    await page.open(`${own.url}index.html`);
    await page.waitFor('navigator.serviceWorker.ready.then(() => true)');
    await page.waitFor(`caches.keys().then((names) => names.join() === '${cache}')`);
    own.serveFrom(next);
    await page.open(`${own.url}index.html`);
    await page.waitFor(`caches.keys().then((names) => names.join() === 'lsqlab-next')`);
    await untilWait(1);
    assert.match(await pane(), /Вариант 27/);
  } finally {
    await own.close();
    fs.rmSync(next, { recursive: true, force: true });
  }
});

// The pane's font size at the first two waits on a phone held upright and sideways.
test('the pane\'s font follows the columns in use: at least 8 and 12 px upright, 12 px sideways on a phone', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const fontSize = () => page.evaluate('parseFloat(getComputedStyle(document.getElementById("console")).fontSize)');
  const overflow = () => page.evaluate('(({ scrollWidth, clientWidth }) => scrollWidth - clientWidth)(document.getElementById("console"))');
  try {
    // The least size for report 1 and for the tabulation.
    for (const [width, height, report, tabulation] of [[360, 740, 8, 12], [844, 390, 12, 12]]) {
      await page.emulate({ width, height, scale: 2, touch: true });
      await start('');
      const sizes = [];
      for (const wait of [1, 2]) {
        await advanceTo(wait);
        sizes.push(await fontSize());
        assert.ok(await overflow() <= 0, `${width}×${height} wait ${wait}: the columns in use do not fit the pane`);
        if (width > height && wait === 1) {
          fs.mkdirSync(SCREENSHOTS, { recursive: true });
          fs.writeFileSync(path.join(SCREENSHOTS, 'phone-sideways.png'), await page.screenshot({ x: 0, y: 0, width, height, scale: 0.5 }));
        }
      }
      assert.ok(sizes[0] >= report && sizes[1] >= tabulation, `${width}×${height}: ${sizes.join(' and ')} px`);
      assert.equal(await page.evaluate('document.documentElement.scrollWidth'), width, `${width}×${height}: sideways scroll`);
    }
  } finally {
    await page.emulate(null);
  }
});

test('nothing moves while the page loads: its layout shifts add up to at most 0.1 on a phone and a desktop', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const restore = await page.beforeScripts(`window.layoutShift = 0;
    new PerformanceObserver((list) => list.getEntries().forEach((e) => { if (!e.hadRecentInput) layoutShift += e.value; }))
      .observe({ type: 'layout-shift', buffered: true });`);
  try {
    // A first visit over a slow network: the page may be painted before its scripts have run.
    await page.slowNetwork(150);
    for (const size of [{ width: 412, height: 823, scale: 2, touch: true }, { width: 1350, height: 940 }]) {
      await page.emulate(size);
      await start('');
      await untilWait(1);
      await nextFrame();
      const shift = await page.evaluate('layoutShift');
      assert.ok(shift <= 0.1, `${size.width}×${size.height}: layout shift ${shift}`);
    }
  } finally {
    await page.slowNetwork(0);
    await restore();
    await page.emulate(null);
  }
});

test('the page\'s words in the browser\'s language or the address\'s, the reports always Russian', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const words = () => page.evaluate(`(() => {
    const $ = (id) => document.getElementById(id);
    return { lang: document.documentElement.lang, continue: $('continue').textContent, pane: $('console').lang,
      region: $('announce').lang, status: $('status').textContent, choice: $('language').value };
  })()`);
  const WORDS = { en: { continue: 'Continue', status: /^Report 1 of 2 — any key continues, Ctrl-C quits$/ }, ru: { continue: 'Дальше', status: /^Отчёт 1 из 2 — любая клавиша продолжает, Ctrl-C завершает$/ } };
  try {
    for (const [preferred, query, expected] of [
      ['ru-RU,ru,en', '', 'ru'], ['en-US,en', '', 'en'], ['de,ru', '', 'en'],
      ['en-US,en', 'lang=ru', 'ru'], ['ru', 'lang=ru&lang=en', 'en'], ['ru', 'lang=xx', 'ru'],
    ]) {
      const label = `${preferred} ${query}`;
      await page.preferLanguages(preferred);
      await start(query);
      await untilWait(1);
      const shown = await words();
      assert.deepEqual([shown.lang, shown.choice, shown.continue, shown.pane, shown.region], [expected, expected, WORDS[expected].continue, 'ru', 'ru'], label);
      assert.match(shown.status, WORDS[expected].status, label);
    }
    // Switched on the page: the words change at once and the address keeps the choice.
    await page.evaluate(`(() => { const s = document.getElementById('language'); s.value = 'ru'; s.dispatchEvent(new Event('change')); })()`);
    assert.deepEqual(await page.evaluate('[document.documentElement.lang, document.getElementById("stop").textContent, new URLSearchParams(location.search).getAll("lang").join()]'), ['ru', 'Стоп', 'ru']);
    // Every word of a whole run in Russian: the program's words (screens, waits, end) and the
    // plot pages' descriptions too (the axes' ranges those of the native pages).
    const described = () => page.evaluate('(({ lang }, label) => ({ lang, label }))(document.getElementById("screen"), document.getElementById("screen").getAttribute("aria-label"))');
    const model = '; F(x) = -0.1162 + 0.2797·atan(x + 1.5708).';
    const PAGES = {
      3: 'График 1 из 2: подобранная модель F (жёлтый), 11 исходных значений (кольца: пурпурный); x от 0 до 10, y от 0.16 до 0.3' + model,
      4: 'График 2 из 2: интерполянт G (красный) и модель F (жёлтый), 11 исходных значений (кольца: пурпурный); x от 0 до 10, y от 0.14 до 0.3' + model,
    };
    await page.preferLanguages('ru');
    await start('');
    const statuses = [];
    for (let wait = 1; wait <= 4; wait++) {
      await untilWait(wait);
      statuses.push(await status());
      if (wait === 1) assert.equal(await text('announce'), 'Отчёт 1 из 2: коэффициенты C равны -0.1162 и 0.2797; среднеквадратичное отклонение 0.0031.');
      if (wait >= 3) {
        assert.deepEqual(await described(), { lang: 'ru', label: PAGES[wait] }, `wait ${wait}`);
        assert.equal(await page.evaluate('document.querySelector("#announce [lang=en]")'), null, `wait ${wait}: no English in the live region`);
        assert.ok((await text('announce')).endsWith(PAGES[wait]), `wait ${wait}: ${await text('announce')}`);
      }
      await page.press(ENTER);
    }
    assert.equal(await untilExit(), 0);
    statuses.push(await text('result'));
    // Hercules's page in Russian; switched to English while it is shown, the module's own words.
    const choose = (language) => page.evaluate(`(() => { const s = document.getElementById('language'); s.value = '${language}'; s.dispatchEvent(new Event('change')); })()`);
    await start('adapter=hercules');
    await advanceTo(3);
    assert.deepEqual(await described(), { lang: 'ru', label: 'График 1 из 2: подобранная модель F (светлый), 11 исходных значений (кольца: тёмный); x от 0 до 10, y от 0.16 до 0.3' + model });
    await choose('en');
    assert.deepEqual(await described(), { lang: 'en', label: 'Plot page 1 of 2: the fitted model F (lit) with the 11 samples (dark rings); x from 0 to 10, y from 0.16 to 0.3' + model });
    for (const line of statuses) assert.doesNotMatch(line, /\b(report|plot|page|waiting|key|normal|end)\b/i, line);
    assert.equal(statuses[3], 'График 2 из 2: G (красная) и F (жёлтая) — любая клавиша продолжает, Ctrl-C завершает');
    assert.equal(statuses[4], 'Работа завершена: нормальное завершение (код выхода 0).');
  } finally {
    await page.preferLanguages('en-US,en');
  }
});

test('the program\'s words on the page are the translations of its message catalogue', async (t) => {
  if (skipReason) return t.skip(skipReason);
  // The wait words' Russian as po/ru.po has it, read here from the .po itself.
  const po = fs.readFileSync(path.join(__dirname, '..', '..', 'po', 'ru.po'), 'utf8');
  const translation = /\nmsgid "any key continues, Ctrl-C quits"\nmsgstr "(.+)"\n/.exec(po)[1];
  const choose = (language) => page.evaluate(`(() => { const s = document.getElementById('language'); s.value = '${language}'; s.dispatchEvent(new Event('change')); })()`);
  await start('lang=ru');
  await untilWait(1);
  assert.equal(await status(), `Отчёт 1 из 2 — ${translation}`);
  // A changed catalogue changes the page's words: they are read from it, not kept twice.
  await page.evaluate(`CATALOGUE.ru['any key continues, Ctrl-C quits'] = 'клавиша из каталога'; CATALOGUE.ru['report 1 of 2'] = 'экран из каталога'`);
  await choose('en');
  assert.equal(await status(), 'Report 1 of 2 — any key continues, Ctrl-C quits');
  await choose('ru');
  assert.equal(await status(), 'Экран из каталога — клавиша из каталога');
});

test('axe finds no violation at any screen, on a phone upright and sideways and on a desktop', async (t) => {
  if (skipReason) return t.skip(skipReason);
  let axe;
  try {
    axe = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  } catch {
    return t.skip('axe-core is not installed (npm ci in tests/web)');
  }
  try {
    for (const size of [PHONE, { width: 568, height: 320, scale: 2, touch: true }, { width: 1350, height: 940 }]) {
      await page.emulate(size);
      await start('');
      for (let wait = 1; wait <= 5; wait++) {
        const label = `${size.width}×${size.height} ${wait <= 4 ? 'wait ' + wait : 'the end'}`;
        if (wait <= 4) await untilWait(wait);
        else assert.equal(await untilExit(), 0);
        await page.evaluate(axe);
        const violations = await page.evaluate('axe.run().then((r) => r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`))');
        assert.deepEqual(violations, [], label);
        if (wait <= 4) await page.press(ENTER);
      }
    }
  } finally {
    await page.emulate(null);
  }
});

test('a new build shows by the second load behind a server that lets browsers cache for 10 minutes', async (t) => {
  if (skipReason) return t.skip(skipReason);
  const own = await serve(SITE, { 'Cache-Control': 'max-age=600' });
  const next = fs.mkdtempSync(path.join(os.tmpdir(), 'lsqlab-site-'));
  try {
    // Another build: another cache name, and a page that says which build it is.
    fs.cpSync(SITE, next, { recursive: true });
    const worker = path.join(next, 'service-worker.js');
    const source = fs.readFileSync(worker, 'utf8');
    fs.writeFileSync(worker, source.replace(/const CACHE = 'lsqlab-[0-9a-f]+'/, "const CACHE = 'lsqlab-next'"));
    const index = path.join(next, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<head>', '<head>\n<meta name="build" content="next">'));
    const build = () => page.evaluate('document.querySelector("meta[name=build]")?.content || "first"');
    await page.open(`${own.url}index.html`);
    await page.waitFor('navigator.serviceWorker.ready.then(() => true)');
    await untilWait(1);
    own.serveFrom(next);
    await page.open(`${own.url}index.html`);
    await page.waitFor(`caches.keys().then((names) => names.join() === 'lsqlab-next')`);
    await page.open(`${own.url}index.html`);
    assert.equal(await build(), 'next');
    await untilWait(1);
  } finally {
    await own.close();
    fs.rmSync(next, { recursive: true, force: true });
  }
});

// The desktop icons of the native build (the hicolor layout beside its bin/).
const desktopIcon = (size) => fs.readFileSync(path.join(path.dirname(NATIVE), '..', 'icons', `${size}x${size}`, 'apps', 'lsqlab.png'));

test('the site\'s icons are the desktop icon\'s picture: the favicon its 32 px file, the 512 px icons its 256 px drawing', () => {
  assert.ok(fs.readFileSync(path.join(SITE, 'favicon.png')).equals(desktopIcon(32)), 'favicon.png');
  const drawn = readPng(desktopIcon(256));
  for (const [name, scale, margin] of [['icon-512.png', 2, 0], ['icon-maskable-512.png', 1, 128]]) {
    const icon = readPng(fs.readFileSync(path.join(SITE, name)));
    assert.deepEqual([icon.width, icon.height], [512, 512], name);
    let differing = 0;
    for (let y = 0; y < 512; y++) {
      for (let x = 0; x < 512; x++) {
        const [sx, sy] = [Math.floor((x - margin) / scale), Math.floor((y - margin) / scale)];
        const inside = sx >= 0 && sy >= 0 && sx < 256 && sy < 256;
        const expected = inside ? drawn.rgb.subarray((sy * 256 + sx) * 3, (sy * 256 + sx) * 3 + 3) : Buffer.alloc(3);
        if (!icon.rgb.subarray((y * 512 + x) * 3, (y * 512 + x) * 3 + 3).equals(expected)) differing++;
      }
    }
    assert.equal(differing, 0, `${name}: ${differing} pixels differ`);
  }
});

test('no uncaught exception and no console error in any of the runs', (t) => {
  if (skipReason) return t.skip(skipReason);
  assert.deepEqual(page.problems, []);
});
