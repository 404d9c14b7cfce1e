// Printing the sheets from the real desktop program. Every print goes through
// the program's own print code into a PDF file, which is checked as a reader
// of the paper sees it: one page per sheet on the sheet's paper, the frame
// where the sheet's coordinates put it, the footer's sheet number on its
// page, text as text in embedded fonts, hatches as vector drawing, no blank
// page. One program start serves every print; the dialog's choices (pages per
// side, scale) and the file name it proposes go through the real print dialog
// with X key events. Fonts with a cache that cannot be used get program starts
// of their own.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, linkSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { printBorehole, printBoreholes, storeSite } from '../fixtures/print.mjs';
import { Keys, makeTempDir, startStralo } from './driver.mjs';
import { PT_PER_MM, fonts, imageCount, inkBox, pageSizes, pageTexts, pageWords, pdfTitle, renderPages } from './pdf.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const SITE_CODE = '2026-900';
const TOLERANCE_MM = 0.5;

// ---- the program's page ----

/** Opens every borehole of the print site in its own tab. */
async function openPrintSite(app) {
  await app.evaluate((code) => {
    const button = [...document.querySelectorAll('button.code')].find((b) => b.textContent.trim() === code);
    if (!button) throw new Error(`no site ${code}`);
    button.click();
  }, SITE_CODE);
  await app.waitFor(() => [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Otevřít všechny vrty v záložkách'));
  await app.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Otevřít všechny vrty v záložkách').click());
  await app.waitForElement('.sheet svg.log-page');
}

/** Shows the open tab of this borehole and waits for its sheets. */
async function showTab(app, name) {
  await app.evaluate((name) => {
    const tab = [...document.querySelectorAll('.tab .title')].find((t) => t.textContent.trim() === name);
    if (!tab) throw new Error(`no tab ${name}`);
    tab.click();
  }, name);
  await app.waitFor(
    new Function(`return document.querySelector('.tab.active .title')?.textContent.trim() === ${JSON.stringify(name)} && document.querySelector('.sheet svg.log-page') !== null;`),
  );
}

/** Sets the output options through the "Vzhled profilu" panel as the user does. */
async function setOptions(app, { paper, orientation, colorMode, margin }) {
  if (!(await app.execute('return document.querySelector(\'[aria-label="Vzhled profilu"]\') !== null;'))) {
    await app.keys(Keys.Alt, '9');
    await app.waitForElement('[aria-label="Vzhled profilu"] select');
  }
  await app.evaluate(
    (values) => {
      const field = (label) => {
        const l = [...document.querySelectorAll('[aria-label="Vzhled profilu"] label')].find((e) => e.textContent.trim().startsWith(label));
        if (!l) throw new Error(`no field ${label}`);
        return l.querySelector('select, input');
      };
      const choose = (label, value) => {
        const el = field(label);
        el.value = value;
        el.dispatchEvent(new Event('change', { bubbles: true }));
      };
      choose('Papír', values.paper);
      choose('Orientace', values.orientation);
      choose('Barvy', values.colorMode);
      const margin = field('Okraj');
      margin.value = String(values.margin);
      margin.dispatchEvent(new Event('input', { bubbles: true }));
    },
    { paper, orientation, colorMode, margin },
  );
}

/**
 * Sets the zoom through the keyboard map (Ctrl+0, then Ctrl++ or Ctrl+- in
 * steps of 0.1). The presses are sent to the page as key events: the real
 * keys are the journeys' business, and fifteen of them through the driver
 * would take seconds.
 */
async function setZoom(app, zoom) {
  await app.evaluate((steps) => {
    const press = (key) => window.dispatchEvent(new KeyboardEvent('keydown', { key, ctrlKey: true, bubbles: true, cancelable: true }));
    press('0');
    for (let i = 0; i < Math.abs(steps); i++) press(steps > 0 ? '+' : '-');
  }, Math.round((zoom - 1) * 10));
}

/**
 * The sheets as drawn on screen: for each, the paper in mm (from the page
 * drawing), the outer edges of its framed boxes, its footer line (text,
 * anchor, anchor point) and the box's size on screen.
 */
function drawnSheets(app) {
  return app.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return [...document.querySelectorAll('.sheet')].map((box) => {
      const svg = box.querySelector('svg.log-page');
      const [, , w, h] = svg.getAttribute('viewBox').split(/[\s,]+/).map(Number);
      const framed = [...svg.querySelectorAll('rect')].filter(
        (r) => !r.closest('.ui, pattern, clipPath') && r.getAttribute('stroke') && r.getAttribute('stroke') !== 'none',
      );
      const num = (r, a) => Number(r.getAttribute(a));
      const frame = {
        left: Math.min(...framed.map((r) => num(r, 'x'))),
        top: Math.min(...framed.map((r) => num(r, 'y'))),
        right: Math.max(...framed.map((r) => num(r, 'x') + num(r, 'width'))),
        bottom: Math.max(...framed.map((r) => num(r, 'y') + num(r, 'height'))),
      };
      const footer = [...svg.querySelectorAll('text')].find((t) => /List \d+ \/ \d+/.test(t.textContent));
      const rect = box.getBoundingClientRect();
      return {
        w,
        h,
        frame,
        footer: footer && {
          text: footer.textContent,
          anchor: footer.getAttribute('text-anchor') ?? 'start',
          x: Number(footer.getAttribute('x')),
          baseline: Number(footer.getAttribute('y')),
        },
        screen: { w: rect.width, h: rect.height },
      };
    });
  });
}


// ---- the print dialog ----

const x = (...args) => {
  try {
    return execFileSync('xdotool', args, { encoding: 'utf8' }).trim();
  } catch {
    return '';
  }
};
const printDialog = () => x('search', '--onlyvisible', '--name', '^(Print|Tisk)$').split('\n')[0];

/**
 * Waits for the print dialog and presses `keys` in it (again every two
 * seconds: it lists its printers a moment after it shows) until it closes.
 */
async function answerPrintDialog(keys) {
  let dialog = '';
  for (let i = 0; i < 100 && !dialog; i++) {
    await sleep(100);
    dialog = printDialog();
  }
  assert.ok(dialog, 'the print dialog opens');
  for (let i = 0; i < 300 && printDialog(); i++) {
    if (i % 20 === 5) {
      x('windowfocus', '--sync', dialog);
      for (const key of keys) {
        x('key', key);
        await sleep(200);
      }
    }
    await sleep(100);
  }
  assert.equal(printDialog(), '', 'the print dialog closes');
}

/** Ctrl+P in the program's window (an X key event). */
function pressCtrlP() {
  const win = x('search', '--onlyvisible', '--name', '^Stralo$').split('\n')[0];
  assert.ok(win, 'the program window');
  x('windowfocus', '--sync', win);
  x('key', 'ctrl+p');
}

/** Ctrl+P, and Print in the dialog that opens with "Print to File" into `file` and `choices` made. */
function printThroughDialog(app, file, choices) {
  rmSync(file, { force: true });
  return app.printToFile(
    file,
    async () => {
      pressCtrlP();
      await answerPrintDialog(['alt+p']);
    },
    choices,
  );
}

// ---- the paper ----

const isDark = (v) => v < 128;

// Cairo ends a PDF page's drawing at the last whole point of the paper, so a
// line closer than that to the right or bottom edge of the paper is not on it.
const UNPRINTABLE_EDGE_MM = 25.4 / 72;

/** The share of dark pixels along the best row (or column) within TOLERANCE_MM of `at`. */
function darkLine(img, horizontal, at, from, to) {
  const px = (mm) => Math.round(mm * img.mm);
  let best = 0;
  for (let p = px(at - TOLERANCE_MM); p <= px(at + TOLERANCE_MM); p++) {
    let dark = 0;
    for (let q = px(from); q < px(to); q++) {
      const [x, y] = horizontal ? [q, p] : [p, q];
      if (x >= 0 && y >= 0 && x < img.width && y < img.height && isDark(img.data[y * img.width + x])) dark++;
    }
    best = Math.max(best, dark / Math.max(1, px(to) - px(from)));
  }
  return best;
}

/**
 * The frame's faults on one rendered page: each edge must show as a line
 * within TOLERANCE_MM of where the sheet puts it. An edge on the paper's
 * right or bottom border cannot show; there the lines that meet it must run
 * to the border instead.
 */
function frameFaults(img, sheet) {
  const f = sheet.frame;
  const faults = [];
  const onBorder = { left: false, top: false, right: sheet.w - f.right < UNPRINTABLE_EDGE_MM, bottom: sheet.h - f.bottom < UNPRINTABLE_EDGE_MM };
  const right = onBorder.right ? sheet.w - UNPRINTABLE_EDGE_MM : f.right - 1;
  const bottom = onBorder.bottom ? sheet.h - UNPRINTABLE_EDGE_MM : f.bottom - 1;
  const lines = {
    left: darkLine(img, false, f.left, f.top + 1, bottom),
    top: darkLine(img, true, f.top, f.left + 1, right),
    right: onBorder.right ? 1 : darkLine(img, false, f.right, f.top + 1, bottom),
    bottom: onBorder.bottom ? 1 : darkLine(img, true, f.bottom, f.left + 1, right),
  };
  for (const [edge, share] of Object.entries(lines)) {
    if (share < 0.9) faults.push(`no frame line at its ${edge} edge ${f[edge]} mm (best ${share.toFixed(2)})`);
  }
  return faults;
}

/** Where the footer line lies on paper, against where the sheet puts it. */
function footerFaults(words, sheet, page, count) {
  const number = `List ${page} / ${count}`;
  const footer = sheet.footer;
  if (!footer) return [`sheet ${page} draws no sheet number`];
  if (!footer.text.includes(number)) return [`sheet ${page} on screen reads "${footer.text}"`];
  const onLine = words.filter((w) => w.y1 - 0.2 <= footer.baseline && footer.baseline <= w.y2 + 0.2);
  const k = onLine.findIndex((w, i) => [w, ...onLine.slice(i + 1, i + 4)].map((x) => x.text).join(' ') === number);
  if (k < 0) return [`"${number}" is not on the footer line at ${footer.baseline} mm (${onLine.map((w) => w.text).join(' ')})`];
  const end = footer.anchor === 'end' ? Math.max(...onLine.map((w) => w.x2)) : Math.min(...onLine.map((w) => w.x1));
  if (footer.anchor !== 'middle' && Math.abs(end - footer.x) > TOLERANCE_MM)
    return [`the footer line is anchored at ${end.toFixed(2)} mm, drawn at ${footer.x} mm`];
  return [];
}


/** The parts of the paper that pages per side cut it into. */
function slotsOf(paper, up) {
  const { w: W, h: H } = paper;
  if (up === 2) return W > H ? [{ left: 0, top: 0, right: W / 2, bottom: H }, { left: W / 2, top: 0, right: W, bottom: H }] : [{ left: 0, top: 0, right: W, bottom: H / 2 }, { left: 0, top: H / 2, right: W, bottom: H }];
  return [
    { left: 0, top: 0, right: W / 2, bottom: H / 2 },
    { left: W / 2, top: 0, right: W, bottom: H / 2 },
    { left: 0, top: H / 2, right: W / 2, bottom: H },
    { left: W / 2, top: H / 2, right: W, bottom: H },
  ];
}


/**
 * What a print with the dialog's pages per side (`up`) or `scale` must show:
 * each sheet whole, as big as the choice makes it, where it puts it, no blank
 * page. `inks` are the boxes (mm) that each sheet's drawing takes on its own
 * true-size page; `paper` the paper as it lies, in mm. Pages per side cut the
 * paper into halves across its long side (each sheet turned a quarter and
 * shrunk to fit: 1/sqrt(2) on ISO papers) or into quarters (halved); a scale
 * grows or shrinks each sheet from the paper's corner, cut at its edges.
 */
function choiceFaults(file, inks, paper, { up = 1, scale = 1 }, label) {
  const faults = [];
  const fault = (text) => faults.push(`${label}: ${text}`);
  const pages = Math.ceil(inks.length / up);
  const sizes = pageSizes(file);
  if (sizes.length !== pages) fault(`${sizes.length} pages for ${inks.length} sheets, ${up} per side`);
  const texts = pageTexts(file, { layout: false });
  // Rendered so that a sheet's pixels are as big as on the plain pages
  // (rendered at 50 dpi): thin light lines then stay as dark as there.
  const shrink = up === 2 ? Math.SQRT1_2 : up === 4 ? 0.5 : scale;
  const images = renderPages(file, 50 / shrink);
  const near = (a, b) => Math.abs(a - b) <= 1.5;
  for (let p = 0; p < Math.min(pages, sizes.length); p++) {
    const on = inks.slice(p * up, (p + 1) * up);
    const numbers = [...(texts[p] ?? '').replace(/\s+/g, ' ').matchAll(/List (\d+) \/ \d+/g)].map((m) => Number(m[1]));
    const want = on.map((_, i) => p * up + i + 1);
    // Grown beyond the paper, a sheet loses its footer with the number.
    if (scale <= 1 && [...numbers].sort((a, b) => a - b).join() !== want.join()) fault(`page ${p + 1} reads sheets ${numbers} for ${want}`);
    const img = images[p];
    if (up === 1) {
      const ink = on[0];
      const got = inkBox(img);
      const expected = {
        left: ink.left * scale,
        top: ink.top * scale,
        right: Math.min(paper.w, ink.right * scale),
        bottom: Math.min(paper.h, ink.bottom * scale),
      };
      if (!got) fault(`page ${p + 1} is blank`);
      else if (!Object.keys(expected).every((edge) => near(got[edge], expected[edge])))
        fault(`page ${p + 1} is drawn over ${JSON.stringify(got)} mm, not ${JSON.stringify(expected)}`);
      continue;
    }
    const drawn = slotsOf(paper, up).map((slot) => inkBox(img, slot)).filter(Boolean);
    if (drawn.length !== on.length) fault(`page ${p + 1}: ${drawn.length} parts drawn for ${on.length} sheets`);
    const turned = up === 2;
    const s = shrink;
    const sizes = on.map((ink) => ({
      w: (turned ? ink.bottom - ink.top : ink.right - ink.left) * s,
      h: (turned ? ink.right - ink.left : ink.bottom - ink.top) * s,
    }));
    for (const box of drawn) {
      const w = box.right - box.left;
      const h = box.bottom - box.top;
      if (!sizes.some((size) => near(w, size.w) && near(h, size.h)))
        fault(`page ${p + 1}: a sheet drawn ${w.toFixed(1)} x ${h.toFixed(1)} mm, not ${sizes.map((x) => `${x.w.toFixed(1)} x ${x.h.toFixed(1)}`).join(' or ')}`);
    }
  }
  return faults;
}

/**
 * Everything a printed file must show for these sheets; returns the list of
 * faults (empty when the print is right).
 */
function faultsOf(file, sheets, label) {
  const faults = [];
  const fault = (text) => faults.push(`${label}: ${text}`);
  const sizes = pageSizes(file);
  if (sizes.length !== sheets.length) fault(`${sizes.length} pages for ${sheets.length} sheets`);
  const texts = pageTexts(file);
  const words = pageWords(file);
  const images = renderPages(file);
  for (const [i, sheet] of sheets.entries()) {
    const page = i + 1;
    if (page > sizes.length) break;
    const { w, h } = sizes[i];
    if (Math.abs(w - sheet.w * PT_PER_MM) > 0.5 || Math.abs(h - sheet.h * PT_PER_MM) > 0.5)
      fault(`page ${page} is ${w} x ${h} pt, the sheet ${sheet.w} x ${sheet.h} mm`);
    const numbers = [...(texts[i] ?? '').matchAll(/List \d+ \/ \d+/g)].map((m) => m[0]);
    if (numbers.join() !== `List ${page} / ${sheets.length}`) fault(`page ${page} reads ${JSON.stringify(numbers)}`);
    for (const text of footerFaults(words[i] ?? [], sheet, page, sheets.length)) fault(`page ${page}: ${text}`);
    const img = images[i];
    let dark = 0;
    for (const v of img.data) if (isDark(v)) dark++;
    if (dark < img.data.length * 0.002) fault(`page ${page} is blank (${dark} dark pixels)`);
    for (const text of frameFaults(img, sheet)) fault(`page ${page}: ${text}`);
  }
  const used = fonts(file);
  if (used.length === 0) fault('no fonts: the text is not text');
  for (const f of used) if (!f.embedded) fault(`font ${f.name} is not embedded`);
  const rasters = imageCount(file);
  if (rasters !== 0) fault(`${rasters} raster images (the drawing must stay vector)`);
  return faults;
}

// ---- the suite ----

describe('printing sheets', () => {
  let app;
  let dir;
  let holes;
  before(async () => {
    dir = makeTempDir('stralo-print-');
    app = await startStralo({ cwd: dir });
    await app.waitForElement('button.code', { timeoutMs: 30_000 });
    holes = printBoreholes().map((b) => b.name);
    await storeSite(app, 'Zkušební tisk', SITE_CODE, printBoreholes());
    await app.waitForElement('button.code', { timeoutMs: 30_000 });
    await openPrintSite(app);
  });
  after(async () => {
    await app?.stop();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  // For each paper and orientation a borehole of 1, 2 and 3+ sheets; the
  // zooms, margins and colour modes take turns, so each paper and orientation
  // prints at every zoom, with both margins and in both colour modes. Each
  // print follows one on another paper, as a second print in the same run.
  const papers = [
    ['A4', 'portrait'],
    ['A4', 'landscape'],
    ['A3', 'portrait'],
    ['A3', 'landscape'],
  ];
  const zooms = [0.5, 1, 2.5];
  const looks = [
    { margin: 0, colorMode: 'color' },
    { margin: 15, colorMode: 'bw' },
    { margin: 0, colorMode: 'bw' },
    { margin: 15, colorMode: 'color' },
  ];

  test('A4 and A3, portrait and landscape, 1, 2 and 3+ sheets, every zoom, margin and colour: one true-size page per sheet', async () => {
    const faults = [];
    const seen = [];
    for (const [p, [paper, orientation]] of papers.entries()) {
      const found = new Map(); // 1, 2 and 3 (for 3 or more) sheets -> borehole
      for (const hole of holes) {
        const zoom = zooms[(p + found.size) % zooms.length];
        const look = looks[(p + found.size) % looks.length];
        await showTab(app, hole);
        await setOptions(app, { paper, orientation, ...look });
        await setZoom(app, zoom);
        const sheets = await drawnSheets(app);
        const count = Math.min(3, sheets.length);
        if (found.has(count)) continue;
        found.set(count, hole);
        const label = `${paper} ${orientation} ${hole} (${sheets.length} sheets, zoom ${zoom}, margin ${look.margin}, ${look.colorMode})`;
        seen.push(label);
        // The boxes on screen follow the zoom; the paper must not.
        const onScreen = (sheets[0].screen.w * 25.4) / 96;
        if (Math.abs(onScreen - sheets[0].w * zoom) > 1) faults.push(`${label}: the box on screen is ${onScreen.toFixed(1)} mm wide`);
        const file = join(dir, `${paper}-${orientation}-${hole}.pdf`);
        assert.deepEqual(await app.printToFile(file), { pages: sheets.length }, label);
        faults.push(...faultsOf(file, sheets, label));
      }
      assert.deepEqual([...found.keys()].sort(), [1, 2, 3], `${paper} ${orientation}: boreholes of 1, 2 and 3+ sheets (${seen.join('; ')})`);
    }
    assert.deepEqual(faults, [], `faults in:\n${seen.join('\n')}`);
  });

  test('text is set in the faces the page measured it with: every line as wide as the page measured it', async () => {
    await showTab(app, 'T-15');
    await setOptions(app, { paper: 'A4', orientation: 'portrait', colorMode: 'color', margin: 10 });
    await setZoom(app, 1);
    // The sheet lays its text out with widths measured on a canvas in the
    // page's fonts (at a large size, free of pixel rounding): the same here.
    const lines = await app.evaluate(() => {
      const svg = document.querySelector('svg.log-page');
      const ctx = document.createElement('canvas').getContext('2d');
      const inherited = (el, name) => el.closest(`[${name}]`)?.getAttribute(name) ?? '';
      return [...svg.querySelectorAll('text')]
        .filter((t) => t.children.length === 0 && !t.closest('.ui') && (t.getAttribute('text-anchor') ?? 'start') === 'start')
        .filter((t) => t.textContent.trim().split(/\s+/).length >= 3)
        .map((t) => {
          const size = Number(inherited(t, 'font-size'));
          ctx.font = `${inherited(t, 'font-style') || 'normal'} ${inherited(t, 'font-weight') || 'normal'} 100px ${inherited(t, 'font-family')}`;
          return {
            text: t.textContent,
            x: Number(t.getAttribute('x')),
            baseline: Number(t.getAttribute('y')),
            width: (ctx.measureText(t.textContent).width / 100) * size,
          };
        });
    });
    assert.ok(lines.length >= 10, `lines of text to compare: ${lines.length}`);
    const file = join(dir, 'text.pdf');
    await app.printToFile(file);
    const words = pageWords(file)[0];
    const faults = [];
    for (const line of lines) {
      const onLine = words.filter((w) => w.y1 - 0.2 <= line.baseline && line.baseline <= w.y2 + 0.2 && w.x1 >= line.x - TOLERANCE_MM);
      onLine.sort((a, b) => a.x1 - b.x1);
      const want = line.text.trim().split(/\s+/);
      const k = onLine.findIndex((w, i) => onLine.slice(i, i + want.length).map((x) => x.text).join(' ') === want.join(' '));
      if (k < 0) {
        faults.push(`"${line.text}" is not on paper as one line at ${line.baseline} mm`);
        continue;
      }
      const first = onLine[k];
      const last = onLine[k + want.length - 1];
      if (Math.abs(first.x1 - line.x) > TOLERANCE_MM) faults.push(`"${line.text}" starts at ${first.x1.toFixed(2)} mm, not ${line.x} mm`);
      const width = last.x2 - first.x1;
      if (Math.abs(width - line.width) > Math.max(0.2, line.width * 0.005))
        faults.push(`"${line.text}" is ${width.toFixed(2)} mm wide on paper, measured ${line.width.toFixed(2)} mm`);
    }
    assert.deepEqual(faults, [], `${lines.length} lines compared`);
  });



  test('hatch fills show no light lines between their pattern tiles at 96, 150 and 300 dpi', async () => {
    await showTab(app, 'T-15');
    await setOptions(app, { paper: 'A4', orientation: 'portrait', colorMode: 'color', margin: 10 });
    await setZoom(app, 1);
    // The shapes that hatches fill, in mm on the sheet.
    const fills = await app.evaluate(() =>
      [...document.querySelector('svg.log-page').querySelectorAll('rect')]
        .filter((r) => /^url\(#/.test(r.getAttribute('fill') ?? '') && !r.closest('.ui, pattern, defs'))
        .map((r) => ({ x: Number(r.getAttribute('x')), y: Number(r.getAttribute('y')), w: Number(r.getAttribute('width')), h: Number(r.getAttribute('height')), fill: r.getAttribute('fill') }))
        .filter((r) => r.w >= 5 && r.h >= 5),
    );
    assert.ok(fills.length >= 3, `hatched shapes: ${fills.length}`);
    const file = join(dir, 'hatches.pdf');
    await app.printToFile(file);
    // Inside a fill nothing is lighter than the tile's background: the ink
    // only darkens it, a gap between tiles lets the white paper through.
    const faults = [];
    for (const dpi of [96, 150, 300]) {
      const img = renderPages(file, dpi, { page: 1 })[0];
      for (const f of fills) {
        const px = (mm) => Math.round(mm * img.mm);
        const counts = new Map();
        const values = [];
        for (let y = px(f.y + 0.5); y < px(f.y + f.h - 0.5); y++) {
          for (let x = px(f.x + 0.5); x < px(f.x + f.w - 0.5); x++) {
            const v = img.data[y * img.width + x];
            values.push(v);
            counts.set(v, (counts.get(v) ?? 0) + 1);
          }
        }
        const background = [...counts.entries()].sort((a, b) => b[1] - a[1])[0][0];
        const light = values.filter((v) => v > background + 12).length;
        if (light > 0) faults.push(`${dpi} dpi, ${f.fill} at ${f.x},${f.y} mm: ${light} of ${values.length} pixels lighter than its background ${background}`);
      }
    }
    assert.deepEqual(faults, []);
  });

  /** The borehole that has one sheet ('one') or about six ('many') on this paper; its sheets drawn. */
  async function boreholeWith(paper, orientation, want) {
    let best = null;
    for (const hole of holes) {
      await showTab(app, hole);
      await setOptions(app, { paper, orientation, colorMode: 'color', margin: 10 });
      await setZoom(app, 1);
      const sheets = await drawnSheets(app);
      const fit = want === 'one' ? (sheets.length === 1 ? 0 : Infinity) : sheets.length >= 4 ? Math.abs(sheets.length - 6) : Infinity;
      if (fit < (best?.fit ?? Infinity)) best = { hole, sheets, fit };
    }
    assert.ok(best, `a borehole of ${want} sheets on ${paper} ${orientation}`);
    await showTab(app, best.hole);
    await setOptions(app, { paper, orientation, colorMode: 'color', margin: 10 });
    return { hole: best.hole, sheets: await drawnSheets(app) };
  }

  test('pages per side 2 and 4, scale 50 % and 200 % from the print dialog: every sheet whole, in the place and size the choice gives it', async () => {
    const cases = [
      { paper: 'A4', orientation: 'portrait', want: 'one', choice: { up: 2 } },
      { paper: 'A4', orientation: 'portrait', want: 'many', choice: { up: 4 } },
      { paper: 'A4', orientation: 'portrait', want: 'many', choice: { scale: 0.5 } },
      { paper: 'A3', orientation: 'landscape', want: 'many', choice: { up: 2 } },
      { paper: 'A3', orientation: 'landscape', want: 'one', choice: { scale: 2 } },
    ];
    const faults = [];
    for (const c of cases) {
      const { hole, sheets } = await boreholeWith(c.paper, c.orientation, c.want);
      const label = `${c.paper} ${c.orientation} ${hole} (${sheets.length} sheets) ${JSON.stringify(c.choice)}`;
      // Each sheet's drawing on its own true-size page, to compare with.
      const plain = join(dir, `plain-${c.paper}-${c.orientation}-${hole}.pdf`);
      await app.printToFile(plain);
      const inks = renderPages(plain, 50).map((img) => inkBox(img));
      const choices = c.choice.up ? { 'number-up': String(c.choice.up) } : { scale: String(c.choice.scale * 100) };
      const file = join(dir, `choice-${c.paper}-${c.orientation}-${hole}-${Object.values(choices)[0]}.pdf`);
      assert.deepEqual(await printThroughDialog(app, file, choices), { pages: sheets.length }, label);
      faults.push(...choiceFaults(file, inks, { w: sheets[0].w, h: sheets[0].h }, c.choice, label));
    }
    assert.deepEqual(faults, []);
  });

  test('a print into the open database or its log, by any path that leads there, is refused and leaves them whole', async () => {
    await showTab(app, 'T-6');
    const db = app.dbPath;
    linkSync(db, join(dir, 'hard-link.pdf'));
    symlinkSync(`${db}-wal`, join(dir, 'log-link.pdf'));
    const before = [readFileSync(db).subarray(0, 16), readFileSync(`${db}-wal`).subarray(0, 8)];
    for (const path of [db, join(dir, 'hard-link.pdf'), join(dir, 'log-link.pdf')]) {
      await assert.rejects(app.printToFile(path), {
        message: `Soubor ${path} patří otevřené databázi programu Stralo; program ho nečte ani do něj nezapisuje.`,
      });
    }
    assert.deepEqual([readFileSync(db).subarray(0, 16), readFileSync(`${db}-wal`).subarray(0, 8)], before);
    // The window goes on saving and printing.
    assert.equal((await app.invoke('db_set_setting', { key: 'print-test', value: 'x' })).ok, true);
    assert.deepEqual(await app.printToFile(join(dir, 'after-refusal.pdf')), { pages: 1 });
  });

  test('while a print is being made the status bar says so, and a second print is refused with a short message', async () => {
    await showTab(app, 'T-6');
    const windows = () => x('search', '--onlyvisible', '--name', '^Stralo$').split('\n').filter(Boolean);
    const [main] = windows();
    const statusText = () => app.evaluate(() => document.querySelector('.status .printing')?.textContent ?? null);
    assert.equal(await statusText(), null);
    pressCtrlP();
    let dialog = '';
    for (let i = 0; i < 100 && !dialog; i++) {
      await sleep(100);
      dialog = printDialog();
    }
    assert.ok(dialog, 'the print dialog opens');
    await app.waitFor(() => document.querySelector('.status .printing') !== null);
    assert.equal(await statusText(), 'Připravuji tisk…');
    const second = await app.invoke('print_sheets', { size: 'A4', pages: ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 210 297"/>'] });
    assert.deepEqual(second, { ok: false, error: 'a print is already running' });
    let box = '';
    for (let i = 0; i < 50 && !box; i++) {
      await sleep(100);
      box = windows().find((w) => w !== main) ?? '';
    }
    assert.ok(box, 'a message box says the print is refused');
    x('windowfocus', '--sync', box);
    x('key', 'Return');
    for (let i = 0; i < 50 && windows().length > 1; i++) await sleep(100);
    assert.deepEqual(windows(), [main], 'the box closes');
    for (let i = 0; i < 100 && printDialog(); i++) {
      if (i % 20 === 0) {
        x('windowfocus', '--sync', dialog);
        x('key', 'Escape');
      }
      await sleep(100);
    }
    assert.equal(printDialog(), '', 'the print dialog is cancelled');
    await app.waitFor(() => document.querySelector('.status .printing') === null);
  });

  test('the print dialog: Ctrl+P, "Print to File", Print into the borehole\'s own file name; the next print keeps the printer and follows the new paper', async () => {
    // "Print to File" proposes the name the SVG export gives, in the
    // program's folder at first and then in the folder printed to last.
    const output = join(dir, `${SITE_CODE}_T-15.pdf`);
    /** Ctrl+P in the window, then `keys` in the print dialog; resolves once the file is whole. */
    const printThroughDialog = async (keys, pages) => {
      const win = x('search', '--onlyvisible', '--name', '^Stralo$').split('\n')[0];
      assert.ok(win, 'the program window');
      x('windowfocus', '--sync', win);
      x('key', 'ctrl+p');
      let dialog = '';
      for (let i = 0; i < 100 && !dialog; i++) {
        await sleep(100);
        dialog = x('search', '--onlyvisible', '--name', '^(Print|Tisk)$').split('\n')[0];
      }
      assert.ok(dialog, 'the print dialog opens');
      // The dialog lists its printers a moment after it shows: the keys are
      // pressed again while it stays open.
      for (let i = 0; i < 150; i++) {
        const open = x('search', '--onlyvisible', '--name', '^(Print|Tisk)$') !== '';
        if (open && i % 10 === 0) {
          x('windowfocus', '--sync', dialog);
          for (const key of keys) {
            x('key', key);
            await sleep(200);
          }
        }
        if (!open && existsSync(output)) {
          try {
            if (pageSizes(output).length === pages) return;
          } catch {
            // still being written
          }
        }
        await sleep(100);
      }
      assert.fail(`the dialog wrote no PDF of ${pages} pages to ${output}`);
    };

    // A4 landscape: the paper the web view's own print left blank.
    await showTab(app, 'T-15');
    await setOptions(app, { paper: 'A4', orientation: 'landscape', colorMode: 'color', margin: 10 });
    await setZoom(app, 1);
    const first = await drawnSheets(app);
    assert.ok(first.length >= 2, `${first.length} sheets`);
    rmSync(output, { force: true });
    // The list holds "Print to File" alone: Down selects it, Alt+P prints.
    await printThroughDialog(['Down', 'alt+p'], first.length);
    assert.deepEqual(faultsOf(output, first, 'first print from the dialog'), []);
    assert.equal(pdfTitle(output), 'T-15 – Zkušební tisk');
    renameSync(output, join(dir, 'first-from-dialog.pdf'));

    // Another paper; the dialog opens with "Print to File" chosen already.
    await setOptions(app, { paper: 'A3', orientation: 'portrait', colorMode: 'bw', margin: 15 });
    const second = await drawnSheets(app);
    await printThroughDialog(['alt+p'], second.length);
    assert.deepEqual(faultsOf(output, second, 'second print from the dialog'), []);
  });
});

describe('printing sheets when the font cache cannot be used', () => {
  const faces = (file) => [...new Set(fonts(file).map((f) => f.name.replace(/^[A-Z]{6}\+/, '')))].sort();
  const privateFolders = (tmp) => readdirSync(tmp).filter((name) => name.startsWith('stralo-print-fonts-'));

  /**
   * One program start with this cache folder and a temporary folder of its
   * own: prints a one-sheet borehole and tells the faces in the PDF and the
   * private font folders there while it runs and after it has ended.
   */
  async function printWithCache(cache) {
    const dir = makeTempDir('stralo-print-fonts-test-');
    const tmp = join(dir, 'tmp');
    mkdirSync(tmp);
    let app;
    try {
      app = await startStralo({ cwd: dir, env: { XDG_CACHE_HOME: cache(dir), TMPDIR: tmp } });
      await app.waitForElement('button.code', { timeoutMs: 30_000 });
      await storeSite(app, 'Zkušební tisk', SITE_CODE, [printBorehole('T-6', 6)]);
      await app.waitForElement('button.code', { timeoutMs: 30_000 });
      await openPrintSite(app);
      const file = join(dir, 'fonts.pdf');
      assert.deepEqual(await app.printToFile(file), { pages: 1 });
      const running = privateFolders(tmp);
      // The user closes the window; the program ends.
      await app.closeWindow().catch(() => {});
      for (let i = 0; i < 100 && privateFolders(tmp).length > 0; i++) await sleep(100);
      await app.stop();
      app = null;
      return { dir, faces: faces(file), running, after: privateFolders(tmp) };
    } catch (e) {
      await app?.stop();
      rmSync(dir, { recursive: true, force: true });
      throw e;
    }
  }

  let usable;
  before(async () => {
    usable = await printWithCache((dir) => join(dir, 'cache'));
  });
  after(() => {
    if (usable) rmSync(usable.dir, { recursive: true, force: true });
  });

  test('a usable cache holds the bundled faces, and no private folder is made', () => {
    assert.ok(usable.faces.some((f) => f.startsWith('Arimo')), usable.faces.join());
    assert.deepEqual(usable.running, []);
    assert.ok(readdirSync(join(usable.dir, 'cache', 'cz.stralo.app', 'print-fonts')).length > 0);
  });

  test('a cache that cannot be made or holds a damaged file it cannot replace: the same faces, from a private folder removed at the end', async () => {
    const cached = join(usable.dir, 'cache', 'cz.stralo.app', 'print-fonts');
    const cases = [
      // A cache path below a plain file cannot be made, even by root.
      ['no cache', () => '/dev/null/cache'],
      // Every cached file damaged, one of them where no file can be written.
      [
        'damaged cache',
        (dir) => {
          const cache = join(dir, 'cache');
          const fontsDir = join(cache, 'cz.stralo.app', 'print-fonts');
          cpSync(cached, fontsDir, { recursive: true });
          const names = readdirSync(fontsDir);
          for (const name of names) writeFileSync(join(fontsDir, name), 'damaged');
          rmSync(join(fontsDir, names[0]));
          mkdirSync(join(fontsDir, names[0], 'inside'), { recursive: true });
          return cache;
        },
      ],
    ];
    for (const [label, cache] of cases) {
      const run = await printWithCache(cache);
      try {
        assert.deepEqual(run.faces, usable.faces, `${label}: the faces printed`);
        assert.equal(run.running.length, 1, `${label}: one private font folder while the program runs`);
        assert.deepEqual(run.after, [], `${label}: the private font folder is gone once the program has ended`);
      } finally {
        rmSync(run.dir, { recursive: true, force: true });
      }
    }
  });
});
