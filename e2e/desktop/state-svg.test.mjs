// The SVG export of the desktop program: Ctrl+E through the save dialog
// writes, for every paper, orientation, sheet count and zoom, the same file
// as the browser demonstration for the same data and options, and the
// desktop's own web view, showing the file alone, draws every sheet at its
// place at true paper size and every element as on screen.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from '@playwright/test';

import { Keys, makeTempDir, startStralo } from './driver.mjs';
import { serveDir } from '../pages/serve.mjs';
import { applyCaseInPage, caseName, drawingStyles, drawnSheetBoxes, expectedDocument, expectedSheets, svgCases } from '../fixtures/svgSheets.mjs';

const dist = resolve(fileURLToPath(import.meta.url), '../../../ui/dist');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function assertNear(actual, expected, what) {
  assert.equal(actual.length, expected.length, `${what}: number of sheets`);
  actual.forEach((a, i) => {
    for (const k of ['x', 'y', 'w', 'h']) {
      assert.ok(Math.abs(a[k] - expected[i][k]) <= 0.5, `${what}: sheet ${i + 1} ${k} is ${a[k]} mm, not ${expected[i][k]} mm`);
    }
  });
}

/** Equal texts, or a failure that shows where they part. */
function assertSameText(actual, expected, what) {
  if (actual === expected) return;
  let i = 0;
  while (i < actual.length && actual[i] === expected[i]) i++;
  const around = (t) => t.slice(Math.max(0, i - 200), i + 200);
  assert.fail(`${what} differ at character ${i}:\n  ${around(actual)}\nand\n  ${around(expected)}`);
}

/** The whole file once the program has written it. */
async function writtenFile(path) {
  for (let i = 0; i < 400; i++) {
    if (existsSync(path)) {
      const text = readFileSync(path, 'utf8');
      if (text.endsWith('</svg>\n')) return text;
    }
    await sleep(25);
  }
  throw new Error(`${path} was not written`);
}

/**
 * Runs in the desktop window: shows the file alone in a frame without the
 * interface's style sheets (its root element is the file's svg) and measures
 * it there, next to the styles of the sheets on screen.
 */
async function inWebView(text, boxesSource, stylesSource) {
  const boxes = (0, eval)(`(${boxesSource})`);
  const styles = (0, eval)(`(${stylesSource})`);
  const frame = document.createElement('iframe');
  frame.style.cssText = 'position:fixed;left:0;top:0;width:400px;height:400px;border:0;opacity:0;pointer-events:none';
  const loaded = new Promise((r) => frame.addEventListener('load', r, { once: true }));
  document.body.append(frame);
  await loaded;
  try {
    const doc = frame.contentDocument;
    const parsed = new DOMParser().parseFromString(text, 'image/svg+xml');
    const root = doc.importNode(parsed.documentElement, true);
    doc.replaceChild(root, doc.documentElement);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return { drawn: boxes(root), file: styles(root), screen: styles(document.documentElement) };
  } finally {
    frame.remove();
  }
}

describe('the desktop program\'s SVG file', () => {
  const dir = makeTempDir();
  let app;
  let server;
  let browser;
  let demo;
  before(async () => {
    app = await startStralo({ db: join(dir, 'stralo.db') });
    await app.waitForDemoData();
    server = await serveDir(dist, { index: 'index.html' });
    browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    demo = await (await browser.newContext({ acceptDownloads: true, viewport: { width: 1500, height: 950 } })).newPage();
    await demo.goto(server.url);
    await demo.getByText('Bytový dům Libeň').first().waitFor();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    await app?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  async function desktopFile(c, path) {
    await app.keys(Keys.Control, 'k');
    await app.type(await app.waitForElement('input[role="combobox"]'), c.borehole);
    await app.keys(Keys.Enter);
    await app.waitFor(new Function(`return document.querySelector('nav[aria-label="Otevřené vrty"] [aria-current="page"]')?.textContent.includes(${JSON.stringify(c.borehole)}) && !document.querySelector('input[role="combobox"]');`));
    assert.equal(await app.evaluate(applyCaseInPage, c), c.pages);
    await app.setNextFileDialogAnswer(path);
    await app.keys(Keys.Control, 'e');
    return writtenFile(path);
  }

  async function browserFile(c) {
    await demo.keyboard.press('Control+k');
    await demo.getByRole('combobox', { name: 'Hledat' }).fill(c.borehole);
    await demo.keyboard.press('Enter');
    await demo.locator('nav[aria-label="Otevřené vrty"] [aria-current="page"]', { hasText: c.borehole }).waitFor();
    assert.equal(await demo.evaluate(applyCaseInPage, c), c.pages);
    const [download] = await Promise.all([demo.waitForEvent('download'), demo.getByRole('button', { name: 'SVG', exact: true }).click()]);
    return readFileSync(await download.path(), 'utf8');
  }

  for (const c of svgCases) {
    test(`${caseName(c)}: Ctrl+E writes the browser's file, drawn at true size in the desktop web view`, async () => {
      const text = await desktopFile(c, join(dir, `${c.paper}-${c.orientation}-${c.pages}.svg`));
      assertSameText(text, await browserFile(c), 'the desktop\'s and the browser\'s files');

      const seen = await app.evaluate(inWebView, text, drawnSheetBoxes.toString(), drawingStyles.toString());
      assertNear([seen.drawn.root], [expectedDocument(c)], 'WebKitGTK, document');
      assertNear(seen.drawn.sheets, expectedSheets(c), 'WebKitGTK');
      assert.deepEqual(seen.file, seen.screen);
    });
  }
});
