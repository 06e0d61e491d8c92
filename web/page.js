// The page around the lsqlab module: settings from the address, the console pane, the
// canvas, the keys, taps and buttons of the key waits, the saved files and the end of the
// run. Provides Module.page, which the module's imports call (web_library.js, web_pre.js).
'use strict';
(function () {
  const EXTENDED = 0x200000;  // the module's mark for a PC extended code (web_io.cpp)
  const ENTER = 13;
  const CTRL_C = 3;
  // PC extended codes of the keys that send them, whatever the modifiers.
  const extendedKeys = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
    PageUp: 73, PageDown: 81, Insert: 82, Delete: 83, F11: 133, F12: 134,
  };
  for (let n = 1; n <= 10; n++) extendedKeys['F' + n] = 58 + n;
  const plainKeys = { Enter: ENTER, Escape: 27, Backspace: 8, Tab: 9 };
  // Alt + letter: 0 and the key's PC scan code, by the keyboard rows.
  const altCodes = {};
  [['QWERTYUIOP', 16], ['ASDFGHJKL', 30], ['ZXCVBNM', 44]].forEach(([row, first]) =>
    [...row].forEach((letter, i) => { altCodes[letter] = first + i; }));
  const exitWords = {
    0: 'The run ended normally (exit code 0).',
    1: 'Graphics could not start or was lost (exit code 1).',
    2: 'A setting in the address is not valid; nothing was run (exit code 2).',
    3: 'An output could not be written (exit code 3).',
    7: 'The decomposition failed (exit code 7).',
  };
  const STOPPED = 'The run was stopped by Ctrl-C or Stop at a key wait (exit code 5).';
  const SHORTAGE = 'The run ended for a memory shortage; its report sorry.inf can be downloaded (exit code 5).';

  const $ = (id) => document.getElementById(id);
  // A setting given twice in the address: the last one counts, in the run and in the menu.
  const query = new URLSearchParams(location.search);
  const settings = {};
  query.forEach((value, name) => { settings['LSQLAB_' + name.toUpperCase()] = value; });

  const decoder = new TextDecoder();
  let pending = [];        // output bytes not yet in the pane
  const reportBytes = [];  // every byte of standard output, for Save report
  let keys = [];           // keys typed ahead of a wait
  let wakeUp = null;       // the sleeping module's continuation during a wait
  let running = true;
  let lastKey = null;      // the key that answered the last wait
  let pageShown = 0;       // the plot page on the canvas, 0 for none
  let summary = '';        // its words
  let picture = null;      // the PNG of the page shown in display form, from the module's encoder

  function takePending() {
    const text = decoder.decode(Uint8Array.from(pending), { stream: true });
    pending = [];
    return text;
  }

  function flush() {
    if (!pending.length) return;
    $('console').append(takePending());
    $('console').scrollTop = $('console').scrollHeight;
    if (!document.body.dataset.firstOutputMs)
      document.body.dataset.firstOutputMs = performance.now().toFixed(1);
  }

  function setWaiting(waiting) {
    $('continue').disabled = !waiting;
    $('stop').disabled = !waiting;
  }

  function deliver(code) {
    const resume = wakeUp;
    wakeUp = null;
    lastKey = code;
    setWaiting(false);
    $('status').textContent = 'Running…';
    resume(code);
  }

  // A key, a tap or a button: at a wait it answers it, before one it waits its turn.
  function press(code) {
    if (!running) return;
    if (wakeUp) deliver(code);
    else keys.push(code);
  }

  // The code of a key press as the terminal and the window give it; null for none.
  function keyCode(event) {
    if (event.key in extendedKeys) return EXTENDED + extendedKeys[event.key];
    const letter = /^Key([A-Z])$/.exec(event.code);
    if (event.altKey && !event.ctrlKey) {
      const digit = /^Digit([0-9])$/.exec(event.code);
      if (letter && letter[1] in altCodes) return EXTENDED + altCodes[letter[1]];
      if (digit) return EXTENDED + 120 + (Number(digit[1]) + 9) % 10;  // Alt+1 … Alt+0
      return null;
    }
    if (event.ctrlKey) return letter ? letter[1].charCodeAt(0) - 64 : null;
    if (event.key in plainKeys) return plainKeys[event.key];
    return [...event.key].length === 1 ? event.key.codePointAt(0) : null;
  }

  function onKeyDown(event) {
    if (!running || (event.target instanceof Element && event.target.closest('button, select, a'))) return;
    const code = keyCode(event);
    if (code === null) return;
    event.preventDefault();
    press(code);
  }

  // A tap or click on the screen is Enter; one that ends selecting text is not.
  function onScreenClick() {
    const selection = getSelection();
    if (selection && !selection.isCollapsed && selection.toString()) return;
    press(ENTER);
  }

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  function savePicture() {
    download(picture, 'lsqlab-page' + pageShown + '.png');
    $('terminal').focus({ preventScroll: true });
  }

  function saveReport() {
    download(new Blob([Uint8Array.from(reportBytes)], { type: 'text/plain;charset=utf-8' }), 'lsqlab-report.txt');
    $('terminal').focus({ preventScroll: true });
  }

  // The screen at the largest whole multiple of device pixels that fits its box, nearest,
  // which the browser then scales smoothly to the box: exact where the box is a multiple.
  function drawScreen() {
    const page = $('page');
    const screen = $('screen');
    const box = screen.getBoundingClientRect();
    const ratio = devicePixelRatio || 1;
    const wide = Math.max(1, Math.floor(Math.round(box.width * ratio) / page.width));
    const high = Math.max(1, Math.floor(Math.round(box.height * ratio) / page.height));
    if (screen.width !== page.width * wide || screen.height !== page.height * high) {
      screen.width = page.width * wide;
      screen.height = page.height * high;
    }
    const context = screen.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.drawImage(page, 0, 0, screen.width, screen.height);
    document.body.dataset.multiple = wide + 'x' + high;
  }

  // The layout of style.css for a phone held sideways: the controls beside the screen.
  const SIDEWAYS_PHONE = '(orientation: landscape) and (max-height: 540px)';

  // The pane's font size from the width it has (measured in its own font), so that all 80
  // columns show; the canvas 4:3 across the width, or the height where that is shorter. The
  // height is what is left below the header when that is most of the view, else the view's.
  function fit() {
    const pane = $('console');
    const main = $('terminal');
    const width = main.clientWidth;
    const beside = matchMedia(SIDEWAYS_PHONE).matches;  // the result line is beside the screen then
    const below = beside ? 8 : $('result').offsetHeight + 8;
    const free = innerHeight - main.getBoundingClientRect().top - scrollY - below;
    const height = free >= innerHeight * 0.6 ? free : innerHeight;

    // Measured beside the pane, not in it: the pane has no width while a plot page is up.
    const probe = document.createElement('span');
    probe.style.cssText = 'position:absolute;visibility:hidden;white-space:pre;font-size:100px';
    probe.style.fontFamily = getComputedStyle(pane).fontFamily;
    probe.textContent = '0'.repeat(80);
    document.body.append(probe);
    const perPixel = probe.getBoundingClientRect().width / 100;
    probe.remove();
    const size = Math.min(width / perPixel, height / (25 * 1.2));
    pane.style.fontSize = Math.floor(size * 0.99 * 100) / 100 + 'px';

    const ratio = devicePixelRatio || 1;
    const deviceWidth = Math.floor(Math.min(width, height * 4 / 3) * ratio);
    const screen = $('screen');
    screen.style.width = deviceWidth / ratio + 'px';
    screen.style.height = Math.round(deviceWidth * 3 / 4) / ratio + 'px';
    if (document.body.classList.contains('graphics')) drawScreen();
  }

  function announce(words) {
    const text = document.body.classList.contains('graphics') ? summary : $('console').textContent;
    $('announce').textContent = words + '. ' + text;
  }

  // The run's report as one HTML file, made by the module at the normal end: offered as a
  // download beside the plain text.
  function offerHtmlReport(bytes) {
    const link = document.createElement('a');
    link.id = 'report-html';
    link.download = 'lsqlab-report.html';
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/html' }));
    link.textContent = 'Save report (HTML)';
    $('report').after(link);
  }

  function rerun(adapter) {
    if (adapter) query.set('adapter', adapter);
    location.search = query.toString();
  }

  window.Module = {
    page: {
      settings: settings,
      write: (byte) => { pending.push(byte); reportBytes.push(byte); },
      writeError: (byte) => { pending.push(byte); },
      clear: () => { takePending(); $('console').textContent = ''; },
      waitKey: (words, what, resume) => {
        flush();
        document.body.dataset.waits = Number(document.body.dataset.waits || 0) + 1;
        if (Number(document.body.dataset.waits) >= 2) $('save-report').disabled = false;
        const screen = words ? words[0].toUpperCase() + words.slice(1) : 'The program';
        $('status').textContent = `${screen}: waiting for ${what}. ` +
          'A tap or Continue goes on; Stop or Ctrl-C ends the run.';
        announce(words);
        wakeUp = resume;
        setWaiting(true);
        if (keys.length) queueMicrotask(() => deliver(keys.shift()));
      },
      showPage: (rgba, width, height, pageNumber, words, png) => {
        const page = $('page');
        if (page.width !== width || page.height !== height) {
          page.width = width;
          page.height = height;
        }
        page.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
        if (!document.body.classList.contains('graphics')) {
          document.body.classList.add('graphics');
          fit();
        } else {
          drawScreen();
        }
        pageShown = pageNumber;
        summary = words;
        $('screen').setAttribute('aria-label', words || 'Plot page being drawn');
        picture = png ? new Blob([png], { type: 'image/png' }) : null;
        $('save').disabled = !picture;
        $('save').title = picture ? `Saves plot page ${pageNumber} as lsqlab-page${pageNumber}.png` : '';
      },
      closePage: () => {
        document.body.classList.remove('graphics');
        pageShown = 0;
        picture = null;
        $('save').disabled = true;
        $('save').title = '';
      },
      offerHtmlReport: offerHtmlReport,
      // code is null when the runtime stopped the module; problem names what went wrong at the end.
      ended: (code, report, problem) => {
        flush();
        running = false;
        wakeUp = null;
        setWaiting(false);
        $('status').textContent = 'The run has ended.';
        let words = exitWords[code] || 'The run ended with exit code ' + code + '.';
        if (code === 5) words = report ? SHORTAGE : lastKey === CTRL_C ? STOPPED : 'The run ended with exit code 5.';
        if (code === null) words = '';
        $('result').textContent = [words, problem].filter(Boolean).join(' ');
        if (report) {
          $('report').href = URL.createObjectURL(new Blob([report], { type: 'text/plain' }));
          $('report').hidden = false;
        }
        document.body.dataset.exitCode = code === null ? 'none' : code;
      },
    },
  };

  document.addEventListener('DOMContentLoaded', () => {
    $('adapter').value = query.getAll('adapter').pop() === 'hercules' ? 'hercules' : 'ega';
    $('adapter').addEventListener('change', (event) => rerun(event.target.value));
    $('again').addEventListener('click', () => rerun(null));
    $('save').addEventListener('click', savePicture);
    $('save-report').addEventListener('click', saveReport);
    // Typing goes on working after a button, without scrolling the buttons away.
    $('continue').addEventListener('click', () => { press(ENTER); $('terminal').focus({ preventScroll: true }); });
    $('stop').addEventListener('click', () => { press(CTRL_C); $('terminal').focus({ preventScroll: true }); });
    $('terminal').addEventListener('click', onScreenClick);
    addEventListener('resize', fit);
    fit();
    document.fonts.ready.then(fit);
    $('status').textContent = 'Starting…';
    $('terminal').focus();
    // Offline and installable where the browser allows a service worker (https, localhost).
    if ('serviceWorker' in navigator && isSecureContext) {
      navigator.serviceWorker.register('service-worker.js').catch(() => {
        document.body.dataset.offline = 'unavailable';
      });
    }
  });
  document.addEventListener('keydown', onKeyDown);
})();
