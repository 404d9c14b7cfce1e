// Drives the real desktop program (build/stralo) through WebKitWebDriver.
// Run the suites under Xvfb: `xvfb-run -a node --test e2e/desktop/`.
//
//   import { startStralo, runStralo, makeTempDir, Keys } from './driver.mjs';
//
//   const app = await startStralo({ db, env, args, dir, keepDir });
//     Starts WebKitWebDriver and build/stralo in automation mode, with the
//     per-user directories (XDG_CONFIG/DATA/CACHE/STATE_HOME) in a fresh
//     temporary folder `app.dir`, and STRALO_DB = `db` (default
//     `${app.dir}/stralo.db`, see `app.dbPath`). `env` adds or overrides
//     variables (a value of undefined removes one). Resolves once index.html
//     has loaded. Always `await app.stop()` (e.g. in an `after` hook).
//     To start the program again on the same data (database, local storage),
//     pass `dir` (e.g. from makeTempDir()): it is used and never removed.
//     `binary` replaces the program (e.g. a wrapper script that records it).
//     `cwd` is the working folder of the driver and so of the program.
//
//   Page
//     await app.url() / app.title() / app.windowRect()
//     await app.setWindowRect({width, height})   resizes the window; resolves with the rect it got
//     await app.execute(body, ...args)       sync script body (uses `arguments`), returns its value
//     await app.executeAsync(body, ...args)  async body; the last of `arguments` is the done callback
//     await app.evaluate(fn, ...args)        runs `async (...args) => value` in the page; page errors
//                                            are thrown here with their message
//     await app.invoke(cmd, args)            one bridge call: {ok: true, value} or {ok: false, error}
//     await app.waitFor(fn, {timeoutMs})     polls `fn` (as for evaluate) until it gives a truthy value
//   Elements (a CSS selector or an element reference from find)
//     await app.find(css) / app.findAll(css) / app.waitForElement(css, {timeoutMs})  -> {elementId}
//     await app.click(target) / app.type(target, text) / app.clear(target) / app.text(target)
//     await app.keys(...keys)                presses the keys together on the focused element, then
//                                            releases them: app.keys(Keys.Control, 's'); app.keys(Keys.Enter)
//   Real X input (xdotool), for what WebDriver's synthetic input does not prove
//     app.programPid()                       the program's process id
//     await app.windowId()                   the program's main window on the X display
//     app.visibleWindows()                   ids of its visible X windows (menus included)
//     await app.xkeys(...combos)             focuses the window and presses each combo as X key
//                                            events: app.xkeys('ctrl+shift+Tab', 'alt+Up')
//     await app.xclick(target, {button})     moves the X pointer to the element's centre and clicks
//                                            (button 3: the right button)
//     await useKeyboardLayout('cz')          switches the X keyboard layout; resolves with the way back
//     await openBorehole(app, code, name, {waitFor})
//                                            opens a borehole from the site overview and waits for
//                                            the element (default: the form's text area)
//   Dialogs (under automation alert/confirm are WebKit's own, so these work)
//     await app.alertText({timeoutMs}) (waits for the dialog) / app.acceptAlert() / app.dismissAlert()
//     await app.setNextFileDialogAnswer(path | null)   answer of the next dialog_open/dialog_save
//   Printing
//     await app.printToFile(path, start, choices)   the next print of sheets goes into the file `path`
//                                            without the dialog; `start` (default: Ctrl+P) starts it;
//                                            with `choices` (print settings such as {'number-up': '2'}) the
//                                            dialog opens on "Print to File" into `path` with them made, and
//                                            `start` must also press its Print button;
//                                            resolves with {pages} once the file is written
//   Pictures
//     await app.screenshot(file)             the whole window as PNG, once fonts and the last change are painted
//     await app.screenshotElement(target, file)   cropped from the whole window (element shots are black)
//   Ending
//     await app.closeWindow()                closes the window as the user would: the save before the close runs, then the program ends
//     app.output()                           what the program and the driver printed so far
//     await app.stop()                       ends the session, the program and the driver; removes app.dir
//
//   const r = await runStralo({ db, env, args, timeoutMs, keepDir, whileRunning });
//     Runs build/stralo without the driver (start-up failures), with its
//     per-user directories in a temporary folder: resolves with {code, signal,
//     stdout, stderr, timedOut, dir} once it ended (killed after timeoutMs);
//     `dir` only with keepDir, otherwise the folder is removed. A failed start
//     shows its text in an error box that waits for the user, except under
//     automation: pass args: ['--automation'] when the box is not the test.
//     `whileRunning(child)` runs once the program started (e.g. to answer
//     that box); when it throws, the program is killed and runStralo rejects.
//
// STRALO_BIN overrides the program's path. Every WebDriver request has a timeout: a program
// that never becomes controllable fails the test instead of hanging it.

import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const STRALO_BIN = process.env.STRALO_BIN ?? resolve(here, '../../build/stralo');

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

/** WebDriver key codes for app.keys(). */
export const Keys = Object.freeze({
  Backspace: '\uE003',
  Tab: '\uE004',
  Enter: '\uE007',
  Shift: '\uE008',
  Control: '\uE009',
  Alt: '\uE00A',
  Escape: '\uE00C',
  Space: '\uE00D',
  PageUp: '\uE00E',
  PageDown: '\uE00F',
  End: '\uE010',
  Home: '\uE011',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
  Delete: '\uE017',
  F1: '\uE031',
  F2: '\uE032',
  Meta: '\uE03D',
});

/** A fresh temporary folder. */
export function makeTempDir(prefix = 'stralo-e2e-') {
  return mkdtempSync(join(tmpdir(), prefix));
}

/**
 * A script in `dir` that runs the program with the arguments it is given and
 * records its exit code; `exitCode()` waits up to 10 s for that code. The
 * driver starts the program itself, so this is how a test sees it end. The
 * code is renamed into place, so it is never read half written.
 */
export function exitCodeRecorder(dir) {
  const file = join(dir, 'exit-code');
  const binary = join(dir, 'stralo-wrapper');
  writeFileSync(binary, `#!/bin/sh\n"${STRALO_BIN}" "$@"\necho $? > "${file}.part"\nmv "${file}.part" "${file}"\n`, {
    mode: 0o755,
  });
  return {
    binary,
    async exitCode() {
      for (let i = 0; i < 200 && !existsSync(file); i++) await sleep(50);
      return existsSync(file) ? readFileSync(file, 'utf8').trim() : null;
    },
  };
}

function programEnv(dir, db, extra) {
  const env = {
    ...process.env,
    GSETTINGS_BACKEND: 'memory',
    NO_AT_BRIDGE: '1',
    XDG_CONFIG_HOME: join(dir, 'config'),
    XDG_DATA_HOME: join(dir, 'data'),
    XDG_CACHE_HOME: join(dir, 'cache'),
    XDG_STATE_HOME: join(dir, 'state'),
    STRALO_DB: db,
  };
  for (const [k, v] of Object.entries(extra ?? {})) {
    if (v === undefined) delete env[k];
    else env[k] = String(v);
  }
  return env;
}

function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** The ids of the processes whose parent is `ppid` and whose name (as /proc shows it) is `comm`. */
export function childPids(ppid, comm) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (name === comm && parent === ppid) found.push(Number(entry));
    } catch {
      // ended meanwhile
    }
  }
  return found;
}


/**
 * Opens a borehole from the site overview, by site code and borehole name,
 * and waits until the element `waitFor` (a CSS selector) is shown: by
 * default the form, for whoever types into it; the sheet for whoever
 * measures what follows its first drawing.
 */
export async function openBorehole(app, siteCode, name, { waitFor = '.inspector textarea' } = {}) {
  await app.evaluate(async (code, n) => {
    document.querySelector('button.brand')?.click();
    const until = async (find) => {
      for (let i = 0; i < 300; i++) {
        const found = find();
        if (found) return found;
        await new Promise((r) => setTimeout(r, 50));
      }
      throw new Error(`not shown; the page shows: ${document.body.innerText.slice(0, 400)}`);
    };
    (await until(() => [...document.querySelectorAll('button.code')].find((b) => b.textContent.trim() === code))).click();
    (await until(() => [...document.querySelectorAll('button.open')].find((b) => b.querySelector('.holename')?.textContent === n))).click();
    return true;
  }, siteCode, name);
  await app.waitForElement(waitFor, { timeoutMs: 30_000 });
}

/**
 * Switches the X keyboard layout ('us', 'cz', 'de'); resolves with the way
 * back. Under Xvfb a layout other than US takes effect only while a window
 * manager runs, so one (openbox) runs until the way back is taken.
 */
export async function useKeyboardLayout(layout) {
  if (layout === 'us') return async () => {};
  let wm = spawn('openbox', [], { stdio: 'ignore' });
  // The layout holds once the window manager runs, which takes a while on a
  // busy machine; while another X server starts beside this one, a client
  // (the manager or setxkbmap) may be refused for a moment, so both are
  // tried again.
  const deadline = Date.now() + 60_000;
  for (;;) {
    if (wm.exitCode !== null || wm.signalCode !== null) wm = spawn('openbox', [], { stdio: 'ignore' });
    try {
      execFileSync('setxkbmap', ['-layout', layout], { stdio: 'pipe' });
      if (execFileSync('setxkbmap', ['-query'], { encoding: 'utf8', stdio: 'pipe' }).includes(`layout:     ${layout}`)) break;
    } catch (e) {
      if (Date.now() > deadline) throw e;
    }
    if (Date.now() > deadline) throw new Error(`the layout ${layout} did not take effect`);
    await sleep(200);
  }
  return async () => {
    execFileSync('setxkbmap', ['-layout', 'us']);
    wm.kill();
    await new Promise((r) => (wm.exitCode !== null ? r() : wm.once('exit', r)));
  };
}

/** Holds the database's write lock from another program (sqlite3) until the returned release() is called. */
export async function holdWriteLock(db) {
  const child = spawn('sqlite3', [db], { stdio: ['pipe', 'pipe', 'pipe'] });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  child.stderr.on('data', (d) => (out += d));
  child.stdin.write("BEGIN IMMEDIATE; INSERT INTO meta(key, value) VALUES ('lock-test', 'x') ON CONFLICT(key) DO UPDATE SET value = 'x'; SELECT 'held';\n");
  for (let i = 0; i < 100 && !out.includes('held'); i++) await new Promise((r) => setTimeout(r, 20));
  if (!out.includes('held')) throw new Error(`the write lock was not taken: ${out}`);
  return async () => {
    child.stdin.end('ROLLBACK;\n.quit\n');
    await new Promise((r) => child.on('close', r));
  };
}

/**
 * Presses each combo as X key events on the focused window. Nothing holds a
 * modifier under Xvfb, so none is cleared first: xdotool's --clearmodifiers
 * reads the keyboard state before each combo and presses back what it saw,
 * and on a loaded machine it saw the previous combo's Ctrl still down and
 * left the next combo without it.
 */
export function pressKeys(combos) {
  for (const combo of combos) xdotool('key', combo);
}

/** Runs xdotool; its output, trimmed. */
export function xdotool(...args) {
  return execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
}

/** Runs the program without the driver and collects its exit and output. */
export function runStralo({ db, env, timeoutMs = 20_000, args = [], keepDir = false, whileRunning } = {}) {
  const dir = makeTempDir();
  const child = spawn(STRALO_BIN, args, { env: programEnv(dir, db ?? join(dir, 'stralo.db'), env) });
  const running = whileRunning ? Promise.resolve().then(() => whileRunning(child)) : Promise.resolve();
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => (stdout += d));
  child.stderr.on('data', (d) => (stderr += d));
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    child.kill('SIGKILL');
  }, timeoutMs);
  const ended = new Promise((resolveRun) => {
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      if (!keepDir) rmSync(dir, { recursive: true, force: true });
      resolveRun({ code, signal, stdout, stderr, timedOut, dir: keepDir ? dir : undefined });
    });
  });
  // A failing callback ends the program and rejects once it has ended.
  return running.then(
    () => ended,
    (e) => {
      child.kill('SIGKILL');
      return ended.then(() => Promise.reject(e));
    },
  );
}

class WebDriverError extends Error {
  constructor(status, body) {
    const v = body?.value ?? {};
    super(`${v.error ?? `HTTP ${status}`}: ${v.message ?? JSON.stringify(body)}`);
    this.status = status;
    this.code = v.error;
  }
}

/** Starts WebKitWebDriver and the program; see the top of this file. */
export async function startStralo({
  db,
  env,
  args = [],
  dir: givenDir,
  keepDir = false,
  binary = STRALO_BIN,
  cwd,
  timeoutMs = 60_000,
} = {}) {
  const dir = givenDir ?? makeTempDir();
  if (givenDir) keepDir = true;
  const dbPath = db ?? join(dir, 'stralo.db');
  const port = await freePort();
  let output = '';
  // A process group of its own, so stop() also ends a program the driver left.
  const driver = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: programEnv(dir, dbPath, env),
    cwd,
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  driver.stdout.on('data', (d) => (output += d));
  driver.stderr.on('data', (d) => (output += d));
  const exited = new Promise((r) => driver.on('exit', r));
  const app = new StraloApp({ base: `http://127.0.0.1:${port}`, driver, exited, dir, dbPath, keepDir, output: () => output });
  try {
    await app._connect(binary, args, timeoutMs);
  } catch (e) {
    await app.stop();
    throw new Error(`${e.message}\n--- program output ---\n${output}`);
  }
  return app;
}

class StraloApp {
  constructor({ base, driver, exited, dir, dbPath, keepDir, output }) {
    this.base = base;
    this.driver = driver;
    this.exited = exited;
    this.dir = dir;
    this.dbPath = dbPath;
    this.keepDir = keepDir;
    this.output = output;
    this.session = null;
  }

  async _request(method, path, body, timeoutMs = 30_000) {
    const res = await fetch(`${this.base}${path}`, {
      method,
      headers: body === undefined ? undefined : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    });
    const text = await res.text();
    const json = text ? JSON.parse(text) : {};
    if (!res.ok) throw new WebDriverError(res.status, json);
    return json.value;
  }

  _s(path) {
    return `/session/${this.session}${path}`;
  }

  async _connect(binary, args, timeoutMs) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      try {
        await this._request('GET', '/status', undefined, 2_000);
        break;
      } catch {
        if (Date.now() > deadline) throw new Error('WebKitWebDriver did not start');
        await sleep(100);
      }
    }
    const caps = {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] },
        },
      },
    };
    const value = await this._request('POST', '/session', caps, Math.max(1_000, deadline - Date.now()));
    this.session = value.sessionId;
    await this.waitFor(() => document.readyState === 'complete' && location.protocol === 'app:', {
      timeoutMs: Math.max(1_000, deadline - Date.now()),
    });
  }

  /** Waits until the overview shows the demonstration data a fresh database is seeded with. */
  waitForDemoData(timeoutMs = 20_000) {
    return this.waitFor(() => document.body.textContent.includes('Bytový dům Libeň'), { timeoutMs });
  }

  /** Waits until the first save pass has put the demonstration sites into the file. */
  waitForStoredDemoData(timeoutMs = 20_000) {
    return this.waitFor(
      () =>
        window.webkit.messageHandlers.stralo
          .postMessage(JSON.stringify({ cmd: 'db_info', args: {} }))
          .then(JSON.parse)
          .then((info) => info.sites >= 2 && info.boreholes >= 3),
      { timeoutMs },
    );
  }

  url() {
    return this._request('GET', this._s('/url'));
  }
  title() {
    return this._request('GET', this._s('/title'));
  }
  windowRect() {
    return this._request('GET', this._s('/window/rect'));
  }
  setWindowRect(rect) {
    return this._request('POST', this._s('/window/rect'), rect);
  }

  execute(body, ...args) {
    return this._request('POST', this._s('/execute/sync'), { script: body, args });
  }
  executeAsync(body, ...args) {
    return this._request('POST', this._s('/execute/async'), { script: body, args });
  }

  async evaluate(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      const args = Array.prototype.slice.call(arguments, 0, -1);
      Promise.resolve().then(() => (${fn.toString()})(...args)).then(
        (value) => done({ ok: true, value: value === undefined ? null : value }),
        (e) => done({ ok: false, error: String(e && e.message !== undefined ? e.message : e) }));`;
    const r = await this.executeAsync(script, ...args);
    if (!r.ok) throw new Error(r.error);
    return r.value;
  }

  invoke(cmd, args = {}) {
    return this.executeAsync(
      `const [cmd, args, done] = arguments;
       // A long answer waits in the host, compressed, under the path the reply names.
       const read = async (text) => {
         if (!text.startsWith('@')) return JSON.parse(text);
         const body = (await fetch(text.slice(1))).body.pipeThrough(new DecompressionStream('gzip'));
         return JSON.parse(new TextDecoder().decode(await new Response(body).arrayBuffer()));
       };
       window.webkit.messageHandlers.stralo.postMessage(JSON.stringify({ cmd, args })).then(read).then(
         (value) => done({ ok: true, value: value === undefined ? null : value }),
         (e) => done({ ok: false, error: String(e && e.message !== undefined ? e.message : e) }));`,
      cmd,
      args,
    );
  }

  async waitFor(fn, { timeoutMs = 10_000, intervalMs = 50 } = {}) {
    const deadline = Date.now() + timeoutMs;
    let last;
    for (;;) {
      try {
        last = await this.evaluate(fn);
        if (last) return last;
      } catch (e) {
        last = e;
      }
      if (Date.now() > deadline) throw new Error(`waitFor timed out: ${fn} (last: ${last})`);
      await sleep(intervalMs);
    }
  }

  /**
   * Clicks the first element matching the selector whose text contains `text`.
   * The click runs after the script has returned, so a question it opens does
   * not interrupt the script.
   */
  async clickText(selector, text) {
    await this.evaluate(
      (sel, t) => {
        const el = [...document.querySelectorAll(sel)].find((e) => e.textContent.includes(t));
        if (!el) throw new Error(`no ${sel} with ${t}`);
        setTimeout(() => el.click(), 0);
        return true;
      },
      selector,
      text,
    );
  }

  async find(css) {
    const v = await this._request('POST', this._s('/element'), { using: 'css selector', value: css });
    return { elementId: v[ELEMENT] };
  }
  async findAll(css) {
    const v = await this._request('POST', this._s('/elements'), { using: 'css selector', value: css });
    return v.map((e) => ({ elementId: e[ELEMENT] }));
  }
  async waitForElement(css, { timeoutMs = 10_000 } = {}) {
    await this.waitFor(new Function(`return document.querySelector(${JSON.stringify(css)}) !== null;`), { timeoutMs });
    return this.find(css);
  }
  async _el(target) {
    return typeof target === 'string' ? (await this.find(target)).elementId : target.elementId;
  }
  async click(target) {
    await this._request('POST', this._s(`/element/${await this._el(target)}/click`), {});
  }
  async type(target, text) {
    await this._request('POST', this._s(`/element/${await this._el(target)}/value`), { text: String(text) });
  }
  async clear(target) {
    await this._request('POST', this._s(`/element/${await this._el(target)}/clear`), {});
  }
  async text(target) {
    return this._request('GET', this._s(`/element/${await this._el(target)}/text`));
  }
  async rect(target) {
    return this._request('GET', this._s(`/element/${await this._el(target)}/rect`));
  }
  async keys(...keys) {
    const down = keys.map((value) => ({ type: 'keyDown', value }));
    const up = [...keys].reverse().map((value) => ({ type: 'keyUp', value }));
    await this._request('POST', this._s('/actions'), {
      actions: [{ type: 'key', id: 'keyboard', actions: [...down, ...up] }],
    });
    await this._request('DELETE', this._s('/actions'));
  }

  programPid() {
    const [pid] = childPids(this.driver.pid, 'stralo');
    if (pid === undefined) throw new Error('the program is not running under the driver');
    return pid;
  }
  /** The program's visible windows (its main window, and popups such as menus). */
  visibleWindows() {
    try {
      return xdotool('search', '--onlyvisible', '--pid', String(this.programPid())).split('\n').filter(Boolean);
    } catch {
      return []; // none mapped
    }
  }
  async windowId({ timeoutMs = 10_000 } = {}) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      // The main window is the largest (a menu may be open too).
      let best = null;
      for (const id of this.visibleWindows()) {
        const g = /Geometry: (\d+)x(\d+)/.exec(xdotool('getwindowgeometry', id));
        const area = g ? Number(g[1]) * Number(g[2]) : 0;
        if (!best || area > best.area) best = { id, area };
      }
      if (best && best.area > 100 * 100) return best.id;
      if (Date.now() > deadline) throw new Error('the program shows no window');
      await sleep(50);
    }
  }
  async xkeys(...combos) {
    const win = await this.windowId();
    xdotool('windowfocus', '--sync', win);
    pressKeys(combos);
  }
  async xclick(target, { button = 1 } = {}) {
    const r = await this.rect(target);
    const win = await this.windowId();
    xdotool('mousemove', '--window', win, '--sync', String(Math.round(r.x + r.width / 2)), String(Math.round(r.y + r.height / 2)));
    xdotool('click', String(button));
  }

  // Waits for the dialog to appear: scripts usually open it from a timer.
  async alertText({ timeoutMs = 10_000 } = {}) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      try {
        return await this._request('GET', this._s('/alert/text'));
      } catch (e) {
        if (e.code !== 'no such alert' || Date.now() > deadline) throw e;
        await sleep(25);
      }
    }
  }
  async acceptAlert() {
    await this._request('POST', this._s('/alert/accept'), {});
  }
  async dismissAlert() {
    await this._request('POST', this._s('/alert/dismiss'), {});
  }
  // Closes the window as the user would; the program then ends.
  async closeWindow() {
    await this._request('DELETE', this._s('/window'));
  }
  async setNextFileDialogAnswer(path) {
    const r = await this.invoke('test_dialog_answer', { path });
    if (!r.ok) throw new Error(r.error);
  }

  async printToFile(path, start = () => this.keys(Keys.Control, 'p'), choices = undefined) {
    await this.execute(
      `window.__straloPrinted = window.webkit.messageHandlers.stralo
         .postMessage(JSON.stringify({ cmd: 'test_print_to_file', args: { path: arguments[0], choices: arguments[1] ?? undefined } })).then(JSON.parse)
         .then((value) => ({ ok: true, value }), (e) => ({ ok: false, error: String(e && e.message !== undefined ? e.message : e) }));`,
      path,
      choices ?? null,
    );
    await start();
    const r = await this.evaluate(() => window.__straloPrinted);
    if (!r.ok) throw new Error(r.error);
    return r.value;
  }

  async screenshot(file) {
    // Web fonts and the last change must be painted first.
    await this.evaluate(async () => {
      await document.fonts.ready;
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    }).catch(() => {});
    const b64 = await this._request('GET', this._s('/screenshot'));
    writeFileSync(file, Buffer.from(b64, 'base64'));
  }
  async screenshotElement(target, file) {
    const r = await this.rect(target);
    const dpr = await this.execute('return window.devicePixelRatio || 1;');
    await this.screenshot(file);
    const geometry = `${Math.round(r.width * dpr)}x${Math.round(r.height * dpr)}+${Math.round(r.x * dpr)}+${Math.round(r.y * dpr)}`;
    execFileSync('convert', [file, '-crop', geometry, '+repage', file]);
  }

  async stop() {
    if (this.session) {
      const session = this.session;
      this.session = null;
      await this._request('DELETE', `/session/${session}`, undefined, 10_000).catch(() => {});
    }
    if (this.driver.exitCode === null && this.driver.signalCode === null) {
      try {
        process.kill(-this.driver.pid, 'SIGTERM');
      } catch {
        /* already gone */
      }
      const killed = await Promise.race([this.exited.then(() => true), sleep(5_000).then(() => false)]);
      if (!killed) {
        try {
          process.kill(-this.driver.pid, 'SIGKILL');
        } catch {
          /* already gone */
        }
      }
    }
    if (!this.keepDir) rmSync(this.dir, { recursive: true, force: true });
  }
}
