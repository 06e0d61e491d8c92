// The page around the lsqlab module: settings from the address, the console pane, the
// canvas, the keys of the key waits, and the end of the run. Provides Module.page, which
// the module's imports call (src/platform/web_library.js, web_pre.js).
'use strict';
(function () {
  const EXTENDED = 0x200000;  // the module's mark for a PC extended code (web_io.cpp)
  // PC extended codes of the keys that send them, whatever the modifiers.
  const extendedKeys = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
    PageUp: 73, PageDown: 81, Insert: 82, Delete: 83, F11: 133, F12: 134,
  };
  for (let n = 1; n <= 10; n++) extendedKeys['F' + n] = 58 + n;
  const plainKeys = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };
  // Alt + letter: 0 and the key's PC scan code, by the keyboard rows.
  const altCodes = {};
  [['QWERTYUIOP', 16], ['ASDFGHJKL', 30], ['ZXCVBNM', 44]].forEach(([row, first]) =>
    [...row].forEach((letter, i) => { altCodes[letter] = first + i; }));
  const exitWords = {
    0: 'The run ended normally (exit code 0).',
    1: 'Graphics could not start or was lost (exit code 1).',
    2: 'A setting in the address is not valid; nothing was run (exit code 2).',
    3: 'An output could not be written (exit code 3).',
    5: 'The run was stopped: Ctrl-C at a key wait, or a memory shortage (exit code 5).',
    7: 'The decomposition failed (exit code 7).',
  };

  const $ = (id) => document.getElementById(id);
  const query = new URLSearchParams(location.search);
  const settings = {};
  query.forEach((value, name) => { settings['LSQLAB_' + name.toUpperCase()] = value; });

  const decoder = new TextDecoder();
  let pending = [];        // output bytes not yet in the pane
  let keys = [];           // keys typed ahead of a wait
  let wakeUp = null;       // the sleeping module's continuation during a wait
  let running = true;
  let pagesShown = 0;      // plot pages shown at key waits (names the saved picture)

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

  function deliver(code) {
    const resume = wakeUp;
    wakeUp = null;
    $('status').textContent = 'Running…';
    resume(code);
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
    if (!running || event.target.closest('button, select, a')) return;
    const code = keyCode(event);
    if (code === null) return;
    event.preventDefault();
    if (wakeUp) deliver(code);
    else keys.push(code);
  }

  function savePicture() {
    const canvas = $('screen');
    const hercules = canvas.width === 720;
    const out = document.createElement('canvas');
    out.width = canvas.width * (hercules ? 2 : 3);
    out.height = canvas.height * (hercules ? 3 : 4);
    const context = out.getContext('2d');
    context.imageSmoothingEnabled = false;
    context.drawImage(canvas, 0, 0, out.width, out.height);
    out.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = 'lsqlab-page' + pagesShown + '.png';
      link.click();
      URL.revokeObjectURL(link.href);
    }, 'image/png');
    $('terminal').focus();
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
      write: (byte) => { pending.push(byte); },
      writeError: (byte) => { pending.push(byte); },
      clear: () => { takePending(); $('console').textContent = ''; },
      waitKey: (what, resume) => {
        flush();
        if (document.body.classList.contains('graphics')) pagesShown++;
        document.body.dataset.waits = Number(document.body.dataset.waits || 0) + 1;
        $('status').textContent = 'Waiting for ' + what + '. (Ctrl-C ends the run.)';
        wakeUp = resume;
        if (keys.length) queueMicrotask(() => deliver(keys.shift()));
      },
      showPage: (rgba, width, height) => {
        const canvas = $('screen');
        if (canvas.width !== width || canvas.height !== height) {
          canvas.width = width;
          canvas.height = height;
        }
        canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
        document.body.classList.add('graphics');
        $('save').disabled = false;
      },
      closePage: () => { document.body.classList.remove('graphics'); },
      offerHtmlReport: offerHtmlReport,
      // code is null when the runtime stopped the module; problem names what went wrong at the end.
      ended: (code, report, problem) => {
        flush();
        running = false;
        $('status').textContent = 'The run has ended.';
        const words = code === null ? '' : exitWords[code] || 'The run ended with exit code ' + code + '.';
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
    $('adapter').value = query.get('adapter') === 'hercules' ? 'hercules' : 'ega';
    $('adapter').addEventListener('change', (event) => rerun(event.target.value));
    $('again').addEventListener('click', () => rerun(null));
    $('save').addEventListener('click', savePicture);
    $('status').textContent = 'Starting…';
    $('terminal').focus();
  });
  document.addEventListener('keydown', onKeyDown);
})();
