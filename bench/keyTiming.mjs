// Key timing in the desktop window, with real X key events. Each key is sent
// as its own `xdotool key` at a fixed rate; the page notes, on the same
// system clock (performance.timeOrigin + performance.now()), when the keydown
// reached it and when the second animation frame after it began (by then the
// frame that shows the key has been painted). Per key:
//   wait   = keydown on the page − key sent   (time the key queued behind
//            earlier work on the page's main thread)
//   frame2 = second frame after keydown − key sent
//
//   import { installKeyProbe, sendKeys, keyFigures, showFloorTextArea } from './keyTiming.mjs';
//
//   await installKeyProbe(app);               once per page load
//   const sent = await sendKeys(app, keys, 25);   keysyms, e.g. ['a', 'space'], at 25 keys/s;
//                                             resolves with the send times once the page has
//                                             seen every key (or throws)
//   const f = await keyFigures(app, sent);    {keys, wait: {median, p90}, frame2: {median, p90}} in ms
//   await showFloorTextArea(app);             replaces the page by a bare text area, focused: the floor
//
// The send time is taken just before xdotool starts, so both figures include
// the few milliseconds xdotool needs to start and send; so does the floor.

import { execFile } from 'node:child_process';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const now = () => performance.timeOrigin + performance.now();

/** Starts recording keydowns, ahead of every listener of the page; clears earlier records. */
export async function installKeyProbe(app) {
  await app.evaluate(() => {
    const clock = () => performance.timeOrigin + performance.now();
    window.__keyTimes = [];
    if (window.__keyProbe) return true;
    window.__keyProbe = true;
    window.addEventListener(
      'keydown',
      (e) => {
        const rec = { key: e.key, down: clock(), frame2: null };
        window.__keyTimes.push(rec);
        requestAnimationFrame(() => requestAnimationFrame(() => (rec.frame2 = clock())));
      },
      true,
    );
    return true;
  });
}

function xkey(win, keysym) {
  return new Promise((resolve, reject) =>
    execFile('xdotool', ['key', '--window', win, '--clearmodifiers', '--delay', '0', keysym], (err) =>
      err ? reject(err) : resolve(),
    ),
  );
}

/** The keys (X keysyms) sent one `xdotool key` each at `perSecond`; resolves with their send times. */
export async function sendKeys(app, keys, perSecond, { timeoutMs = 30_000 } = {}) {
  const win = await app.windowId();
  await new Promise((resolve, reject) =>
    execFile('xdotool', ['windowfocus', '--sync', win], (err) => (err ? reject(err) : resolve())),
  );
  const already = await app.evaluate(() => window.__keyTimes.length);
  const period = 1000 / perSecond;
  const start = now() + 50;
  const sent = [];
  const pending = [];
  for (let i = 0; i < keys.length; i++) {
    const due = start + i * period;
    const ahead = due - now();
    if (ahead > 0) await sleep(ahead);
    sent.push(now());
    pending.push(xkey(win, keys[i]));
  }
  await Promise.all(pending);
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const seen = await app.evaluate(
      (n) => window.__keyTimes.slice(n).filter((r) => r.frame2 !== null).length,
      already,
    );
    if (seen >= keys.length) break;
    if (Date.now() > deadline) throw new Error(`the page saw ${seen} of ${keys.length} keys`);
    await sleep(50);
  }
  return { from: already, times: sent };
}

function quantile(xs, q) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil(q * s.length) - 1)];
}

/** Per key of one `sendKeys`: the wait and the time to the second frame (ms). */
export async function keySamples(app, sent) {
  const recs = await app.evaluate((n) => window.__keyTimes.slice(n), sent.from);
  const wait = [];
  const frame2 = [];
  sent.times.forEach((t, i) => {
    wait.push(Math.max(0, recs[i].down - t));
    frame2.push(recs[i].frame2 - t);
  });
  return { wait, frame2 };
}

/** Median and p90 of samples (see keySamples), pooled from any number of runs. */
export function figuresOf(...samples) {
  const wait = samples.flatMap((s) => s.wait);
  const frame2 = samples.flatMap((s) => s.frame2);
  const fig = (xs) => ({ median: quantile(xs, 0.5), p90: quantile(xs, 0.9) });
  return { keys: wait.length, wait: fig(wait), frame2: fig(frame2) };
}

/** Median and p90 of the wait and of the time to the second frame, for the keys of one `sendKeys`. */
export async function keyFigures(app, sent) {
  return figuresOf(await keySamples(app, sent));
}

/** Replaces the whole page by one focused text area (the floor a key costs in this window). */
export async function showFloorTextArea(app) {
  await app.evaluate(() => {
    const area = document.createElement('textarea');
    area.id = 'key-floor';
    area.style.cssText = 'width: 600px; height: 300px';
    document.body.replaceChildren(area);
    area.focus();
    return true;
  });
}
