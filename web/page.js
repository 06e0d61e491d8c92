// The page around the lsqlab module: settings from the address, the page's language, the
// console pane, the canvas, the keys, taps and buttons of the key waits, the saved files and
// the end of the run. Provides Module.page, which the module's imports call (web_library.js,
// web_pre.js). Its words are words.js's.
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
  const $ = (id) => document.getElementById(id);
  // A setting given twice in the address: the last one counts, in the run and in the menu.
  const query = new URLSearchParams(location.search);
  const settings = {};
  query.forEach((value, name) => { if (name !== 'lang') settings['LSQLAB_' + name.toUpperCase()] = value; });

  // The page's language: the address's, else Russian where the browser prefers it.
  const LANGUAGES = ['en', 'ru'];
  const asked = query.getAll('lang').pop();
  let language = LANGUAGES.includes(asked) ? asked : /^ru\b/i.test((navigator.languages || [])[0] || '') ? 'ru' : 'en';
  // The language chosen in the address gives the run's HTML report its words too, unless the
  // address sets those itself; the browser's preference alone leaves the report Russian.
  if (LANGUAGES.includes(asked) && !('LSQLAB_REPORT_LANG' in settings)) settings.LSQLAB_REPORT_LANG = asked;

  // A word of the page in its language, with {name} filled from values.
  const word = (name, values = {}) =>
    WORDS.page[name][language].replace(/\{(\w+)\}/g, (all, key) => (key in values ? values[key] : all));
  // An English text with values ({name}; a colour when it is {color…}) as a pattern that finds
  // it at the start of a text, and its Russian.
  const finder = ([english, russian]) => {
    const names = [...english.matchAll(/\{(\w+)\}/g)].map((m) => m[1]);
    const pattern = english.split(/\{\w+\}/).map((part) => part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('([^;()]+?)');
    // A value at a piece's end runs to the next piece.
    return { find: new RegExp('^' + pattern + (english.endsWith('}') ? '(?=;|$)' : '')), names, russian };
  };
  // The Russian of what a finder found, its values carried over (the colours in their words);
  // null where a colour has no words.
  function russianOf({ names, russian }, found) {
    const values = {};
    names.forEach((name, i) => {
      values[name] = name.startsWith('color') ? WORDS.plotPage.colors[found[i + 1]] : found[i + 1];
    });
    return Object.values(values).includes(undefined) ? null : russian.replace(/\{(\w+)\}/g, (all, name) => values[name]);
  }

  // A word of the program, which the module gives in English, in the program's own message
  // catalogue (CATALOGUE, made from its translations): a whole message, or a message whose %s
  // places hold other messages (page 2's words with its curves' colours). The English where the
  // catalogue has no words for it.
  const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const composedFinders = {};
  function composedIn(messages) {
    return Object.entries(messages)
      .filter(([english, translated]) => english.includes('%s') && !/%[^s]/.test(english + translated))
      .map(([english, translated]) => ({ find: new RegExp('^' + english.split('%s').map(escaped).join('(.+?)') + '$'), translated }));
  }
  function programWord(text) {
    const messages = CATALOGUE[language];
    if (!messages) return text;
    if (text in messages) return messages[text];
    composedFinders[language] ||= composedIn(messages);
    for (const { find, translated } of composedFinders[language]) {
      const parts = (find.exec(text) || []).slice(1);
      if (parts.length && parts.every((part) => part in messages)) return translated.replace(/%s/g, () => messages[parts.shift()]);
    }
    return text;
  }
  // The words of each exit code in the page's language: the module's table, which ends its
  // usage, or the same table at the end of the catalogue's translation of that usage.
  const exitTable = (lines) => Object.fromEntries([...lines.matchAll(/^ +(\d+) +(.+)$/gm)].map(([, code, words]) => [code, words]));
  function exitWordsShown() {
    const messages = CATALOGUE[language] || {};
    const usage = exitLines && Object.keys(messages).find((english) => english.endsWith(exitLines));
    if (!usage) return exitWords;
    const count = exitLines.split('\n').length;
    return { ...exitWords, ...exitTable(messages[usage].split('\n').slice(-count).join('\n')) };
  }
  const capital = (text) => text && text[0].toUpperCase() + text.slice(1);

  // A plot page's description, which the module gives in English from the pieces of
  // WORDS.plotPage, in the page's language: each piece found in turn and put in its words. The
  // English where a piece is not found.
  const pieceFinders = WORDS.plotPage.pieces.map(finder);
  function plotPageWords(english) {
    if (language === 'en' || !english) return { text: english, lang: 'en' };
    let rest = english;
    let text = '';
    for (const pieceFinder of pieceFinders) {
      const found = pieceFinder.find.exec(rest);
      if (!found) continue;
      const russian = russianOf(pieceFinder, found);
      if (russian === null) return { text: english, lang: 'en' };
      text += russian;
      rest = rest.slice(found[0].length);
    }
    // What is left is the model's formula, the same in either language.
    return rest.startsWith('; F(x) = ') ? { text: text + rest, lang: 'ru' } : { text: english, lang: 'en' };
  }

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
  const pictures = [];     // those of plot pages 1 and 2 once shown, for the end of the run
  let exitLines = '';      // the module's table of exit codes, a line for each
  let exitWords = {};      // its words for each code
  let state = { status: 'starting' };  // what the status line says, in words of any language
  let ending = null;       // the end of the run, for the result line
  let columns = { first: 0, count: 80 };  // the columns of the screen in the pane that are in use

  function takePending() {
    const text = decoder.decode(Uint8Array.from(pending), { stream: true });
    pending = [];
    return text;
  }

  // The columns of the screen's text from the first to the last that are not blank in any row.
  function columnsInUse(text) {
    let first = Infinity;
    let last = 0;
    for (const line of text.split('\n')) {
      const start = line.search(/\S/);
      if (start < 0) continue;
      first = Math.min(first, start);
      last = Math.max(last, line.trimEnd().length);
    }
    return last ? { first, count: last - first } : { first: 0, count: 80 };
  }

  // The new output into the pane, its font fitted to the screen's columns in use before it shows.
  function flush() {
    if (!pending.length) return;
    const text = $('columns').textContent + takePending();
    columns = columnsInUse(text);
    fit();
    $('columns').textContent = text;
    $('console').scrollTop = $('console').scrollHeight;
    if (!document.body.dataset.firstOutputMs)
      document.body.dataset.firstOutputMs = performance.now().toFixed(1);
  }

  function setWaiting(waiting) {
    $('continue').disabled = !waiting;
    $('stop').disabled = !waiting;
  }

  function showStatus() {
    if (state.status === 'waiting') {
      $('status').textContent = word('waiting', {
        screen: capital(state.words ? programWord(state.words) : word('theProgram')), what: programWord(state.what),
      });
    } else {
      $('status').textContent = word(state.status);
    }
  }

  function showResult() {
    if (!ending) return;
    const { code, report, problem } = ending;
    const exitWordsNow = exitWordsShown();
    let words = code in exitWordsNow ? word('exit', { words: exitWordsNow[code], code }) : word('exitOther', { code });
    if (code === 5 && report) words = word('shortage');
    else if (code === 5 && lastKey === CTRL_C) words = word('stopped');
    if (code === null) words = '';
    $('result').textContent = [words, problem].filter(Boolean).join(' ');
  }

  // Every word on the page in its language; the address keeps the choice.
  function showWords() {
    document.documentElement.lang = language;
    document.title = word('title');
    document.querySelectorAll('[data-word]').forEach((element) => {
      element.textContent = word(element.dataset.word, { page: element.dataset.page });
    });
    document.querySelectorAll('[data-word-label]').forEach((element) => {
      element.setAttribute('aria-label', word(element.dataset.wordLabel));
    });
    $('language').value = language;
    $('save').title = pageShown && picture ? word('savePictureTitle', { page: pageShown }) : '';
    describePage();
    showStatus();
    showResult();
  }

  // The canvas's label: the page shown in the module's words, else the page's own.
  function describePage() {
    const { text, lang } = summary ? plotPageWords(summary) : { text: word('plotPage'), lang: language };
    $('screen').setAttribute('aria-label', text);
    $('screen').lang = lang;
  }

  function chooseLanguage(chosen) {
    language = chosen;
    query.set('lang', chosen);
    history.replaceState(null, '', '?' + query.toString());
    showWords();
  }

  function deliver(code) {
    const resume = wakeUp;
    wakeUp = null;
    lastKey = code;
    setWaiting(false);
    state = { status: 'running' };
    showStatus();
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

  // A download link of the controls made visible for blob.
  function offer(id, blob) {
    $(id).href = URL.createObjectURL(blob);
    $(id).hidden = false;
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
  const ROWS = 25;
  const LINE = 1.2;            // the pane's line height, in its font size
  const NARROWEST = 40;        // columns: the pane's box is high enough for this many across
  const LARGEST_FONT_PX = 28;

  // The width of a column per pixel of font size, measured beside the pane in its font: the
  // pane has no width while a plot page is up.
  function columnWidth() {
    const probe = document.createElement('span');
    probe.style.cssText = 'position:absolute;visibility:hidden;white-space:pre;font-size:100px';
    probe.style.fontFamily = getComputedStyle($('console')).fontFamily;
    probe.textContent = '0'.repeat(80);
    document.body.append(probe);
    const perPixel = probe.getBoundingClientRect().width / 100 / 80;
    probe.remove();
    return perPixel;
  }

  // The boxes of the pane and the canvas from the space they have, the same for every screen,
  // so that nothing moves when the output comes: the canvas 4:3 across the width, or the height
  // where that is shorter (what is left below the header when that is most of the view, else
  // the view's); the pane as wide and as high as 25 rows at most. The pane's font then fits the
  // screen's columns in use to its width and its 25 rows to its height.
  function fit() {
    const pane = $('console');
    const main = $('terminal');
    const width = main.clientWidth;
    const beside = matchMedia(SIDEWAYS_PHONE).matches;  // the result line is beside the screen then
    const below = beside ? 8 : $('result').offsetHeight + 8;
    const free = innerHeight - main.getBoundingClientRect().top - scrollY - below;
    const height = free >= innerHeight * 0.6 ? free : innerHeight;

    const perPixel = columnWidth();
    const boxHeight = Math.floor(Math.min(height, ROWS * LINE * Math.min(width / (NARROWEST * perPixel), LARGEST_FONT_PX)));
    pane.style.height = boxHeight + 'px';
    const size = Math.min(width / (columns.count * perPixel), boxHeight / (ROWS * LINE), LARGEST_FONT_PX);
    pane.style.fontSize = Math.floor(size * 0.99 * 100) / 100 + 'px';
    $('columns').style.marginLeft = -columns.first + 'ch';

    const ratio = devicePixelRatio || 1;
    const deviceWidth = Math.floor(Math.min(width, height * 4 / 3) * ratio);
    const screen = $('screen');
    screen.style.width = deviceWidth / ratio + 'px';
    screen.style.height = Math.round(deviceWidth * 3 / 4) / ratio + 'px';
    if (document.body.classList.contains('graphics')) drawScreen();
  }

  // The words on the program open, but folded on a phone held sideways, where the column beside
  // the screen has no room for them.
  function foldAbout() {
    $('about-box').open = !matchMedia(SIDEWAYS_PHONE).matches;
  }

  // The new screen in one sentence: which, and what it shows.
  function announce(screen, words) {
    const shown = capital(words ? programWord(words) : word('theProgram'));
    const text = $('columns').textContent;
    let sentence = shown + '.';
    const coefficients = /^C:\s+(\S+)\s+(\S+)/m.exec(text);
    const deviation = /отклонение:\s+(\S+)/.exec(text);
    const xs = [...text.matchAll(/^ +(-?\d+\.\d+) +-?\d+\.\d+ +-?\d+\.\d+$/gm)].map((m) => m[1]);
    if (screen === 1 && coefficients && deviation)
      sentence = word('fitReport', { screen: shown, c0: coefficients[1], c1: coefficients[2], deviation: deviation[1] });
    else if (screen === 2 && xs.length)
      sentence = word('tabulation', { screen: shown, from: xs[0], to: xs[xs.length - 1] });
    const region = $('announce');
    region.textContent = '';
    const part = document.createElement('span');
    part.lang = language;
    part.textContent = sentence;
    region.append(part);
    // A plot page in the module's words, which name the page themselves.
    if (document.body.classList.contains('graphics') && summary) {
      const { text: words, lang } = plotPageWords(summary);
      const described = document.createElement('span');
      described.lang = lang;
      described.textContent = words;
      if (lang === language) region.textContent = '';
      else region.append(' ');
      region.append(described);
    }
  }

  // The run's report as one HTML file, made by the module at the normal end.
  function offerHtmlReport(bytes) {
    offer('report-html', new Blob([bytes], { type: 'text/html' }));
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
      clear: () => {
        takePending();
        $('columns').textContent = '';
      },
      exitWords: (lines) => {
        exitLines = lines;
        exitWords = exitTable(lines);
      },
      waitKey: (words, what, resume) => {
        flush();
        const screen = Number(document.body.dataset.waits || 0) + 1;
        document.body.dataset.waits = screen;
        if (screen >= 2) $('save-report').disabled = false;
        state = { status: 'waiting', words, what };
        showStatus();
        announce(screen, words);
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
        describePage();
        picture = png ? new Blob([png], { type: 'image/png' }) : null;
        if (pageNumber) pictures[pageNumber] = picture;
        $('save').disabled = !picture;
        $('save').title = picture ? word('savePictureTitle', { page: pageNumber }) : '';
      },
      closePage: () => {
        document.body.classList.remove('graphics');
        pageShown = 0;
        summary = '';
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
        state = { status: 'ended' };
        showStatus();
        ending = { code, report, problem };
        showResult();
        // The controls of the waits and of the page shown have nothing more to do.
        ['continue', 'stop', 'save'].forEach((id) => { $(id).hidden = true; });
        if (report) offer('report', new Blob([report], { type: 'text/plain' }));
        // Both plot pages stay at hand, as the native program leaves both files.
        [1, 2].forEach((n) => { if (pictures[n]) offer(`save-page${n}`, pictures[n]); });
        document.body.dataset.exitCode = code === null ? 'none' : code;
      },
    },
  };

  // Run as the document is parsed and before its first paint (blocking="render"): the words
  // and the boxes are final from the start.
  $('adapter').value = query.getAll('adapter').pop() === 'hercules' ? 'hercules' : 'ega';
  $('adapter').addEventListener('change', (event) => rerun(event.target.value));
  $('language').addEventListener('change', (event) => chooseLanguage(event.target.value));
  $('again').addEventListener('click', () => rerun(null));
  $('save').addEventListener('click', savePicture);
  $('save-report').addEventListener('click', saveReport);
  // Typing goes on working after a button, without scrolling the buttons away.
  $('continue').addEventListener('click', () => { press(ENTER); $('terminal').focus({ preventScroll: true }); });
  $('stop').addEventListener('click', () => { press(CTRL_C); $('terminal').focus({ preventScroll: true }); });
  $('terminal').addEventListener('click', onScreenClick);
  addEventListener('resize', fit);
  matchMedia(SIDEWAYS_PHONE).addEventListener('change', foldAbout);
  foldAbout();
  showWords();
  fit();
  document.fonts.ready.then(fit);
  $('terminal').focus({ preventScroll: true });
  // Offline and installable where the browser allows a service worker (https, localhost).
  if ('serviceWorker' in navigator && isSecureContext) {
    navigator.serviceWorker.register('service-worker.js').catch(() => {
      document.body.dataset.offline = 'unavailable';
    });
  }
  document.addEventListener('keydown', onKeyDown);
})();
