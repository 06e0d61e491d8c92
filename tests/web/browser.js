// Headless Chromium driven through its DevTools protocol over a pipe (--remote-debugging-pipe:
// JSON messages separated by NUL bytes on file descriptors 3 and 4), and a static server for
// the built page on 127.0.0.1. No packages beyond node's own.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

// Serves the files of dir on a free port of 127.0.0.1, with the headers given besides the
// content type; resolves to { url, close, serveFrom }. close ends the connections still open
// too, so that the site is really gone; serveFrom(other) serves another folder from the same
// address, as a new build of the site would be.
function serve(dir, headers = {}) {
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, 'http://x').pathname) || 'index.html';
    fs.readFile(path.join(dir, name), (error, body) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { 'Content-Type': CONTENT_TYPES[path.extname(name)] || 'application/octet-stream', ...headers });
      response.end(body);
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      serveFrom: (other) => { dir = other; },
      close: () => new Promise((done) => {
        server.close(done);
        server.closeAllConnections();
      }),
    }));
  });
}

// Chromium keeps its singleton socket in a folder it makes in its TMPDIR, and a link to it in
// its profile; a Unix socket's path holds at most 107 bytes. The browser's own folder lies
// under the test's TMPDIR where that is short enough, else under /tmp, so that a long TMPDIR
// does not keep the browser from starting.
const SOCKET_PATH_MAX = 107;
const SOCKET_TAIL = '/chromium-XXXXXX/t/.org.chromium.Chromium.XXXXXX/SingletonSocket';
function browserFolderBase() {
  return (os.tmpdir() + SOCKET_TAIL).length <= SOCKET_PATH_MAX ? os.tmpdir() : '/tmp';
}

// Starts Chromium and attaches to one new tab; resolves to a page object, or rejects when
// the browser cannot start. The browser's profile and its TMPDIR are in one folder of its own,
// removed at close, so that the folders Chromium leaves in TMPDIR go with it.
async function launch() {
  if (!fs.existsSync(CHROMIUM)) throw new Error(`${CHROMIUM} is not installed`);
  const own = fs.mkdtempSync(path.join(browserFolderBase(), 'chromium-'));
  const profile = path.join(own, 'profile');
  const tmp = path.join(own, 't');
  fs.mkdirSync(tmp);
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`, '--remote-debugging-pipe', 'about:blank',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  // A process group of its own, so that closing ends its helper processes too.
  const child = spawn(CHROMIUM, args, {
    detached: true, stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], env: { ...process.env, TMPDIR: tmp },
  });
  const killGroup = () => { try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ } };
  process.on('exit', killGroup);
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });

  let nextId = 1;
  const pending = new Map();
  const listeners = [];
  let buffered = '';
  child.stdio[4].on('data', (chunk) => {
    buffered += chunk.toString('utf8');
    let end;
    while ((end = buffered.indexOf('\0')) >= 0) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if (message.id && pending.has(message.id)) {
        const { resolve, reject } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) reject(new Error(message.error.message));
        else resolve(message.result);
      } else if (message.method) {
        listeners.forEach((listener) => listener(message));
      }
    }
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  exited.then(() => pending.forEach(({ reject }) => reject(new Error('Chromium ended: ' + stderr.slice(-500)))));

  function send(method, params = {}, sessionId) {
    const id = nextId++;
    child.stdio[3].write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    return new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
  }

  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  const command = (method, params) => send(method, params, sessionId);
  await command('Page.enable');
  await command('Runtime.enable');
  await command('Log.enable');

  // Every uncaught exception and console error of the pages, in words.
  const problems = [];
  listeners.push((message) => {
    const { method, params } = message;
    if (method === 'Runtime.exceptionThrown') {
      problems.push(`uncaught: ${params.exceptionDetails.exception?.description || params.exceptionDetails.text}`);
    } else if (method === 'Runtime.consoleAPICalled' && (params.type === 'error' || params.type === 'assert')) {
      problems.push(`console.${params.type}: ${params.args.map((arg) => arg.value ?? arg.description).join(' ')}`);
    } else if (method === 'Log.entryAdded' && params.entry.level === 'error') {
      problems.push(`log: ${params.entry.text} ${params.entry.url || ''}`);
    }
  });
  // The downloads begun, in order: { name, at, ended, completed, bytes } with at in Date.now()
  // time; ended once the file is complete or the download was cancelled, completed only in the
  // first case, bytes then the count Chromium received. Chromium reserves the file's name (an
  // empty file) before it writes it elsewhere and renames it there: the file is whole only once
  // its download has completed.
  const downloads = [];
  listeners.push((message) => {
    if (message.method === 'Browser.downloadWillBegin') {
      downloads.push({ guid: message.params.guid, name: message.params.suggestedFilename, at: Date.now(), ended: false, completed: false });
    } else if (message.method === 'Browser.downloadProgress' && message.params.state !== 'inProgress') {
      const download = downloads.find((d) => d.guid === message.params.guid);
      if (download) Object.assign(download, { ended: true, completed: message.params.state === 'completed', bytes: message.params.receivedBytes });
    }
  });

  const page = {
    problems,
    downloads,
    // Loads url and resolves once its load event has fired.
    async open(url) {
      const loaded = new Promise((resolve) => {
        const listener = (message) => {
          if (message.method === 'Page.loadEventFired' && message.sessionId === sessionId) {
            listeners.splice(listeners.indexOf(listener), 1);
            resolve();
          }
        };
        listeners.push(listener);
      });
      await command('Page.navigate', { url });
      await loaded;
    },
    // The value of a page expression (awaited when it is a promise).
    async evaluate(expression) {
      const { result, exceptionDetails } = await command('Runtime.evaluate',
        { expression, awaitPromise: true, returnByValue: true });
      if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
      return result.value;
    },
    // Polls the expression until it is truthy; rejects after timeoutMs.
    async waitFor(expression, timeoutMs = 10000) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const value = await page.evaluate(expression);
        if (value) return value;
        if (Date.now() > deadline) throw new Error(`timed out waiting for ${expression}`);
        await new Promise((resolve) => setTimeout(resolve, 5));
      }
    },
    // One key press through the browser's input path; key, code and modifiers as in
    // KeyboardEvent (modifiers: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift).
    async press({ key, code, text, modifiers = 0, keyCode = 0 }) {
      const common = { key, code, modifiers, windowsVirtualKeyCode: keyCode };
      await command('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', text, ...common });
      await command('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
    },
    // Runs source in every page opened from now on, before the page's own scripts, until
    // the returned function is called.
    async beforeScripts(source) {
      const { identifier } = await command('Page.addScriptToEvaluateOnNewDocument', { source });
      return () => command('Page.removeScriptToEvaluateOnNewDocument', { identifier });
    },
    // The loaded document printed as Chromium prints it; resolves to the PDF's bytes.
    async printToPdf(options) {
      const { data } = await command('Page.printToPDF', options);
      return Buffer.from(data, 'base64');
    },
    // Styles the page for the medium named ('print', 'screen'), or for the browser's own with ''.
    async emulateMedia(media) {
      await command('Emulation.setEmulatedMedia', { media });
    },
    // Lets the page's downloads go into dir without asking.
    async downloadInto(dir) {
      await send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir, eventsEnabled: true });
    },
    // A device's screen: CSS size, device pixels per CSS pixel, touch or not. null for the
    // browser's own again.
    async emulate(device) {
      if (!device) {
        await command('Emulation.clearDeviceMetricsOverride');
        await command('Emulation.setTouchEmulationEnabled', { enabled: false });
        return;
      }
      const { width, height, scale = 1, touch = false } = device;
      await command('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: scale, mobile: touch });
      await command('Emulation.setTouchEmulationEnabled', { enabled: touch, maxTouchPoints: touch ? 5 : 1 });
    },
    // A tap of one finger at the centre of the element that selector names.
    async tap(selector) {
      const { x, y } = await page.evaluate(`(() => {
        const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
      })()`);
      await command('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
      await command('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    },
    // Every request past the caches and the service worker, each answered latencyMs late
    // (a first visit over a slow network); 0 for the network as it is again.
    async slowNetwork(latencyMs) {
      const on = latencyMs > 0;
      await command('Network.enable');
      await command('Network.setCacheDisabled', { cacheDisabled: on });
      await command('Network.setBypassServiceWorker', { bypass: on });
      await command('Network.emulateNetworkConditions', { offline: false, latency: latencyMs, downloadThroughput: -1, uploadThroughput: -1 });
      if (!on) await command('Network.disable');
    },
    // The browser's preferred languages (navigator.languages and Accept-Language), e.g. 'ru,en'.
    async preferLanguages(list) {
      const { userAgent } = await send('Browser.getVersion');
      await command('Emulation.setUserAgentOverride', { userAgent, acceptLanguage: list });
    },
    // A PNG of the viewport's area clip ({ x, y, width, height, scale }), as a Buffer.
    async screenshot(clip) {
      const { data } = await command('Page.captureScreenshot', { format: 'png', clip, captureBeyondViewport: false });
      return Buffer.from(data, 'base64');
    },
    async installabilityErrors() {
      return (await command('Page.getInstallabilityErrors')).installabilityErrors;
    },
    async close() {
      // The helpers die with the group; one still being reaped may write a moment longer.
      killGroup();
      await exited;
      fs.rmSync(own, { recursive: true, force: true, maxRetries: 50, retryDelay: 100 });
    },
  };
  return page;
}

module.exports = { serve, launch, CHROMIUM };
