// One borehole of values the fields accept but no axis holds (SPT counts
// negative, tiny and huge; core recoveries of −5, 150 and 123456 %), with
// four water levels and two samples at one depth and a 60-character sample
// label: on screen, in the printed PDF and in the exported SVG file every
// mark of the SPT, core, water and samples columns stays inside its column,
// no water symbol or sample box covers another, no text is smaller than 0.6 ×
// the font size, and librsvg draws the file's hatches without light seams.
// Crowded boreholes (samples at a page foot, 1 mm layers above the end,
// eleven samples at one depth) keep every symbol whole beside its own label,
// every description and no base label below the end, on screen, in the SVG
// file and on paper; and a description of one long word, pasted or
// imported, is drawn, typed into, stored, printed and opened again.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { crowdedSamplesBorehole, hostileValuesBorehole, pageFootBorehole, printBorehole, storeSite, thinLayersBorehole } from '../fixtures/print.mjs';
import { rsvgToPng } from '../fixtures/svgSheets.mjs';
import { Keys, makeTempDir, openBorehole, startStralo } from './driver.mjs';
import { pageWords } from './pdf.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const SITE_CODE = '2026-937';
/** The print's own tolerance for a pixel of a hatch lighter than its background (0–255 grey). */
const LIGHTER = 12;

/**
 * Runs in a document holding sheets (the program, or the SVG file shown on
 * its own): per sheet, the boxes of the symbol columns and the body, and
 * everything wrong with the marks drawn in them. Self-contained (sent as text).
 */
function sheetGeometry(root) {
  const titles = { samples: 'Vzorky', water: 'HPV', tests: 'SPT (N)', core: 'Výnos / RQD' };
  const TOL = 0.05;
  const n = (el, a) => Number(el.getAttribute(a));
  const pages = [...root.querySelectorAll('svg.log-page')];
  return pages.map((page) => {
    const faults = [];
    const fs = n(page, 'font-size');
    const clip = page.querySelector('clipPath rect');
    const body = { x: n(clip, 'x'), w: n(clip, 'width'), top: n(clip, 'y'), bottom: n(clip, 'y') + n(clip, 'height') };
    const headings = [...page.querySelectorAll(':scope > rect')].filter((r) => r.getAttribute('stroke-width') === '0.24');
    const boldTexts = [...page.querySelectorAll(':scope > text[font-weight="bold"]')];
    const columns = {};
    for (const r of headings) {
      const x = n(r, 'x');
      const w = n(r, 'width');
      const title = boldTexts
        .filter((t) => n(t, 'x') > x && n(t, 'x') < x + w && n(t, 'y') > n(r, 'y') && n(t, 'y') < n(r, 'y') + 14)
        .map((t) => t.textContent.trim())
        .join(' ');
      for (const [id, text] of Object.entries(titles)) if (title === text) columns[id] = { x, w };
    }
    for (const id of Object.keys(titles)) if (!columns[id]) faults.push(`no ${id} column`);
    const group = page.querySelector(':scope > g[clip-path]');
    const drawn = [...group.querySelectorAll('*')].filter((el) => !el.closest('.ui'));
    const boxOf = (el) => {
      const b = el.getBBox();
      return { left: b.x, right: b.x + b.width, top: b.y, bottom: b.y + b.height };
    };
    const inColumn = {};
    for (const el of drawn) {
      const b = boxOf(el);
      if (b.right - b.left <= 0 && b.bottom - b.top <= 0) continue;
      // The end of the borehole is marked across the whole body.
      if (el.localName === 'line' && Math.abs(n(el, 'x1') - body.x) < TOL && Math.abs(n(el, 'x2') - body.x - body.w) < TOL) continue;
      for (const [id, c] of Object.entries(columns)) {
        if (Math.min(b.right, c.x + c.w) - Math.max(b.left, c.x) <= TOL) continue;
        (inColumn[id] ??= []).push(el);
        const outside = b.left < c.x - TOL || b.right > c.x + c.w + TOL || b.top < body.top - TOL || b.bottom > body.bottom + TOL;
        if (outside) faults.push(`${el.localName} "${el.textContent}" of the ${id} column covers x ${b.left.toFixed(2)}–${b.right.toFixed(2)}, y ${b.top.toFixed(2)}–${b.bottom.toFixed(2)}; the column is x ${c.x}–${c.x + c.w}`);
      }
      if (el.localName === 'text' && el.textContent !== '') {
        const size = Number(el.closest('[font-size]').getAttribute('font-size'));
        if (size < 0.6 * fs - 1e-6) faults.push(`"${el.textContent}" is drawn at ${size} mm, below 0.6 × ${fs} mm`);
      }
    }
    // Water symbols, and sample boxes and drops, never cover one another.
    const symbols = {
      water: (inColumn.water ?? []).filter((el) => el.localName === 'polygon'),
      samples: (inColumn.samples ?? []).filter((el) => el.localName === 'path' || (el.localName === 'rect' && el.getAttribute('stroke'))),
    };
    for (const [id, list] of Object.entries(symbols)) {
      const boxes = list.map(boxOf);
      boxes.forEach((a, i) => {
        for (const b of boxes.slice(i + 1)) {
          if (Math.min(a.right, b.right) - Math.max(a.left, b.left) > TOL && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > TOL) {
            faults.push(`two ${id} symbols cover each other at y ${a.top.toFixed(2)} and ${b.top.toFixed(2)}`);
          }
        }
      });
    }
    // Hatched shapes of the body big enough to look inside.
    const hatches = drawn
      .filter((el) => el.localName === 'rect' && /^url\(#/.test(el.getAttribute('fill') ?? ''))
      .map((el) => ({ x: n(el, 'x'), y: n(el, 'y'), w: n(el, 'width'), h: n(el, 'height'), fill: el.getAttribute('fill') }))
      .filter((r) => r.w >= 5 && r.h >= 5);
    return { fs, body, columns, faults, counts: { water: symbols.water.length, samples: symbols.samples.length }, hatches };
  });
}

/** Runs in the program: shows the file alone in a frame without the interface's styles and measures it there. */
async function fileGeometry(text, geometrySource) {
  const geometry = (0, eval)(`(${geometrySource})`);
  const frame = document.createElement('iframe');
  frame.style.cssText = 'position:fixed;left:0;top:0;width:400px;height:400px;border:0;opacity:0;pointer-events:none';
  const loaded = new Promise((r) => frame.addEventListener('load', r, { once: true }));
  document.body.append(frame);
  await loaded;
  try {
    const doc = frame.contentDocument;
    const root = doc.importNode(new DOMParser().parseFromString(text, 'image/svg+xml').documentElement, true);
    doc.replaceChild(root, doc.documentElement);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return geometry(root);
  } finally {
    frame.remove();
  }
}

/** The words of the printed page inside the body that reach into a symbol column and do not lie within it, or are too small. */
function pdfFaults(words, sheet) {
  const faults = [];
  const TOL = 0.3;
  for (const w of words) {
    if (w.y2 < sheet.body.top || w.y1 > sheet.body.bottom) continue;
    for (const [id, c] of Object.entries(sheet.columns)) {
      if (Math.min(w.x2, c.x + c.w) - Math.max(w.x1, c.x) <= TOL) continue;
      if (w.x1 < c.x - TOL || w.x2 > c.x + c.w + TOL) faults.push(`"${w.text}" lies at x ${w.x1.toFixed(2)}–${w.x2.toFixed(2)}, across the ${id} column ${c.x}–${c.x + c.w}`);
      else if (w.y2 - w.y1 < 0.6 * sheet.fs) faults.push(`"${w.text}" in the ${id} column is ${(w.y2 - w.y1).toFixed(2)} mm tall`);
    }
  }
  return faults;
}

/** Grey pixels of a PNG file (white under transparency). */
function greyPixels(file) {
  const [width, height] = execFileSync('identify', ['-format', '%w %h', file], { encoding: 'utf8' }).split(' ').map(Number);
  const data = execFileSync('convert', [file, '-background', 'white', '-alpha', 'remove', '-colorspace', 'gray', '-depth', '8', 'gray:-'], { maxBuffer: 1 << 30 });
  return { width, height, data };
}

/** Pixels inside each hatched shape lighter than the shape's background (its most common grey). */
function seamFaults(img, pxPerMm, hatches, label) {
  const faults = [];
  const px = (mm) => Math.round(mm * pxPerMm);
  for (const f of hatches) {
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
    const light = values.filter((v) => v > background + LIGHTER).length;
    if (light > 0) faults.push(`${label}, ${f.fill} at ${f.x},${f.y} mm: ${light} of ${values.length} pixels lighter than its background ${background}`);
  }
  return faults;
}

describe('a borehole of hostile values on the sheet, on paper and in the SVG file', () => {
  let app;
  let dir;
  let screen;
  before(async () => {
    dir = makeTempDir('stralo-hostile-sheet-');
    app = await startStralo({ cwd: dir });
    await app.waitForElement('button.code', { timeoutMs: 30_000 });
    await storeSite(app, 'Nepřátelské hodnoty', SITE_CODE, [hostileValuesBorehole()]);
    await app.waitForElement('button.code', { timeoutMs: 30_000 });
    await app.evaluate((code) => [...document.querySelectorAll('button.code')].find((b) => b.textContent.trim() === code).click(), SITE_CODE);
    await app.waitFor(() => [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === 'Otevřít všechny vrty v záložkách'));
    await app.evaluate(() => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Otevřít všechny vrty v záložkách').click());
    await app.waitForElement('.sheet svg.log-page');
    // The four symbol columns are switched on in the "Vzhled profilu" panel.
    await app.keys(Keys.Alt, '9');
    await app.waitForElement('[aria-label="Vzhled profilu"] select');
    await app.evaluate(async () => {
      const panel = document.querySelector('[aria-label="Vzhled profilu"]');
      const find = (title) => [...panel.querySelectorAll('label.check')].find((l) => l.textContent.trim() === title);
      if (!find('SPT (N)')) [...panel.querySelectorAll('button')].find((b) => b.textContent.includes('Sloupce')).click();
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      for (const title of ['Vzorky', 'HPV', 'SPT (N)', 'Výnos / RQD']) {
        const box = find(title).querySelector('input');
        if (!box.checked) box.click();
      }
    });
    screen = await app.evaluate(async (source) => {
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return (0, eval)(`(${source})`)(document);
    }, sheetGeometry.toString());
  });
  after(async () => {
    await app?.stop();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  test('on screen: every mark inside its column, none over another, none too small', () => {
    assert.equal(screen.length, 1, 'one sheet');
    assert.deepEqual(screen[0].faults, []);
    assert.deepEqual(screen[0].counts, { water: 4, samples: 3 });
  });

  test('printed: every word of the symbol columns inside its column and readable', async () => {
    const file = join(dir, 'hostile.pdf');
    assert.deepEqual(await app.printToFile(file), { pages: 1 });
    const words = pageWords(file)[0];
    assert.deepEqual(pdfFaults(words, screen[0]), []);
    // The values are written as typed; the long label is cut, not shrunk away.
    const texts = words.map((w) => w.text);
    for (const value of ['-987654', '0.000001234', '98765432109', '-5/10', '150/40', '123456/90', 'U1', 'D1']) assert.ok(texts.includes(value), `"${value}" on paper`);
    assert.ok(texts.some((t) => t.endsWith('…')), 'the long sample label ends in "…"');
  });

  test('exported: the file draws the same geometry, and librsvg draws its hatches without seams at 150 and 300 dpi', async () => {
    const path = join(dir, 'hostile.svg');
    await app.setNextFileDialogAnswer(path);
    await app.keys(Keys.Control, 'e');
    for (let i = 0; i < 400 && !(existsSync(path) && readFileSync(path, 'utf8').endsWith('</svg>\n')); i++) await sleep(25);
    const text = readFileSync(path, 'utf8');
    const file = await app.evaluate(fileGeometry, text, sheetGeometry.toString());
    assert.equal(file.length, 1, 'one sheet in the file');
    assert.deepEqual(file[0].faults, []);
    assert.deepEqual(file[0].counts, screen[0].counts);
    assert.ok(file[0].hatches.length >= 5, `hatched layers: ${file[0].hatches.length}`);
    const faults = [];
    for (const dpi of [150, 300]) {
      const pxPerMm = dpi / 25.4;
      const png = rsvgToPng(path, join(dir, `hostile-${dpi}.png`), pxPerMm);
      faults.push(...seamFaults(greyPixels(png), pxPerMm, file[0].hatches, `${dpi} dpi`));
    }
    assert.deepEqual(faults, []);
  });
});

/**
 * Runs in a document holding sheets: everything wrong with the crowded parts
 * of each sheet, given the borehole's samples, water depths and layer
 * descriptions, for the default options (1 : 100, every page's body equally
 * tall). Every sample symbol whole inside the body beside its own label
 * (the symbol of the label's row nearest to it is of the label's type), a
 * moved symbol tied to its depth by a leader; no base label below the end
 * line; every description shown or cut with "…" at the body's bottom; every
 * water tip at or above its level. Self-contained (sent as text).
 */
function crowdGeometry(root, expected) {
  const titles = { samples: 'Vzorky', water: 'HPV', layerBase: 'Báze vrstvy', description: 'Popis horniny' };
  const TOL = 0.05;
  const n = (el, a) => Number(el.getAttribute(a));
  const out = { faults: [], symbols: [], texts: [] };
  const descriptions = [];
  let cutAt = null;
  [...root.querySelectorAll('svg.log-page')].forEach((page, index) => {
    const at = `sheet ${index + 1}`;
    const offset = n(page, 'y') || 0;
    const clip = page.querySelector('clipPath rect');
    const body = { x: n(clip, 'x'), w: n(clip, 'width'), top: n(clip, 'y'), bottom: n(clip, 'y') + n(clip, 'height') };
    const from = (index * (body.bottom - body.top)) / 10;
    const y = (depth) => body.top + (depth - from) * 10;
    const headings = [...page.querySelectorAll(':scope > rect')].filter((r) => r.getAttribute('stroke-width') === '0.24');
    const boldTexts = [...page.querySelectorAll(':scope > text[font-weight="bold"]')];
    const columns = {};
    for (const r of headings) {
      const x = n(r, 'x');
      const w = n(r, 'width');
      const title = boldTexts
        .filter((t) => n(t, 'x') > x && n(t, 'x') < x + w && n(t, 'y') > n(r, 'y') && n(t, 'y') < n(r, 'y') + 14)
        .map((t) => t.textContent.trim()).join(' ');
      for (const [id, text] of Object.entries(titles)) if (title === text) columns[id] = { x, w };
    }
    for (const id of Object.keys(titles)) if (!columns[id]) out.faults.push(`${at}: no ${id} column`);
    const drawn = [...page.querySelector(':scope > g[clip-path]').querySelectorAll('*')].filter((el) => !el.closest('.ui'));
    const boxOf = (el) => {
      const b = el.getBBox();
      return { left: b.x, right: b.x + b.width, top: b.y, bottom: b.y + b.height };
    };
    const within = (el, c) => { const b = boxOf(el); return b.left >= c.x - TOL && b.right <= c.x + c.w + TOL; };
    const inColumn = (id) => drawn.filter((el) => columns[id] && within(el, columns[id]));
    const sizeOf = (el) => Number(el.closest('[font-size]').getAttribute('font-size'));

    // Samples.
    const symbols = inColumn('samples').filter((el) => el.localName === 'path' || (el.localName === 'rect' && el.getAttribute('stroke')));
    const typeOf = (el) => {
      if (el.localName === 'path') return 'water';
      const fill = el.getAttribute('fill');
      return fill === '#111' ? 'undisturbed' : fill.startsWith('url(') ? 'core' : 'disturbed';
    };
    const leaders = inColumn('samples').filter((el) => el.localName === 'polyline')
      .map((el) => el.getAttribute('points').split(' ').map((p) => p.split(',').map(Number)));
    for (const el of symbols) {
      const b = boxOf(el);
      if (b.top < body.top - TOL || b.bottom > body.bottom + TOL) out.faults.push(`${at}: a ${typeOf(el)} sample symbol at y ${b.top.toFixed(2)}–${b.bottom.toFixed(2)} is not whole in the body ${body.top}–${body.bottom}`);
      out.symbols.push({ page: index, offset, left: b.left, right: b.right, top: b.top, bottom: b.bottom, type: typeOf(el) });
    }
    for (const label of inColumn('samples').filter((el) => el.localName === 'text' && el.textContent !== '')) {
      const sample = expected.samples.find((s) => s.label === label.textContent);
      const size = sizeOf(label);
      const middle = n(label, 'y') - 0.25 * size;
      const beside = symbols.filter((el) => { const b = boxOf(el); return b.top - TOL <= middle && middle <= b.bottom + TOL && b.right <= n(label, 'x'); })
        .sort((a, c) => boxOf(c).right - boxOf(a).right)[0];
      if (!sample) { out.faults.push(`${at}: label "${label.textContent}" of no sample`); continue; }
      if (!beside) { out.faults.push(`${at}: label ${sample.label} beside no symbol`); continue; }
      if (typeOf(beside) !== sample.type) out.faults.push(`${at}: label ${sample.label} (${sample.type}) beside a ${typeOf(beside)} symbol`);
      const b = boxOf(beside);
      const depthY = Math.max(y(sample.from), body.top);
      const moved = Math.abs(b.top - depthY) > 0.35;
      if (moved && !leaders.some((l) => Math.abs(l[0][1] - depthY) < TOL && Math.abs(l[l.length - 1][1] - b.top) < 0.2)) {
        out.faults.push(`${at}: ${sample.label} moved from ${depthY.toFixed(2)} to ${b.top.toFixed(2)} without a leader to its depth`);
      }
    }
    // The end line and the base labels above it.
    const end = drawn.find((el) => el.localName === 'line' && n(el, 'stroke-width') === 0.5);
    if (end) {
      for (const label of inColumn('layerBase').filter((el) => el.localName === 'text' && el.textContent !== '')) {
        if (boxOf(label).bottom > n(end, 'y1') + TOL) out.faults.push(`${at}: base label ${label.textContent} at ${boxOf(label).bottom.toFixed(2)} below the end ${n(end, 'y1')}`);
      }
    }
    // Descriptions, in drawing order.
    for (const el of inColumn('description').filter((e) => e.localName === 'text' && e.getAttribute('font-weight') !== 'bold')) {
      descriptions.push(el.textContent);
      if (el.textContent.endsWith('…')) {
        if (boxOf(el).bottom < body.bottom - 2 * 3.125) out.faults.push(`${at}: "${el.textContent}" cut above the body's bottom`);
        cutAt ??= descriptions.join(' ');
      }
    }
    // Water tips at or above their levels: the deepest tip at or above the deepest line, and so on.
    // A level's line stops 0.8 mm inside the column; boundary lines run across it.
    const lines = inColumn('water').filter((el) => el.localName === 'line' && n(el, 'x1') > columns.water.x + 0.5)
      .map((el) => n(el, 'y1')).sort((a, c) => c - a);
    const tips = inColumn('water').filter((el) => el.localName === 'polygon')
      .map((tri) => Math.max(...tri.getAttribute('points').split(' ').map((p) => Number(p.split(',')[1])))).sort((a, c) => c - a);
    if (tips.length !== lines.length) out.faults.push(`${at}: ${tips.length} water symbols for ${lines.length} levels`);
    tips.forEach((tip, i) => {
      if (tip > lines[i] + TOL) out.faults.push(`${at}: a water tip at ${tip.toFixed(2)} below its level ${lines[i]}`);
    });
    out.texts.push(...[...page.querySelectorAll('text')].map((t) => t.textContent));
  });
  const all = descriptions.join(' ');
  for (const d of expected.descriptions) {
    if (!all.includes(d) && !(cutAt !== null && all.indexOf(cutAt) >= 0 && !cutAt.includes(d))) out.faults.push(`description "${d}" not shown`);
  }
  return out;
}

describe('crowded boreholes on the sheet, in the SVG file and on paper', () => {
  const SITE = '2026-938';
  const boreholes = [
    ['samples at the foot of page 1', pageFootBorehole(), 2],
    ['twenty 1 mm layers above the end', thinLayersBorehole(), 1],
    ['eleven samples at 2 m, water levels at 0 m', crowdedSamplesBorehole(), 1],
  ];
  let app;
  let dir;
  before(async () => {
    dir = makeTempDir('stralo-crowded-sheet-');
    app = await startStralo({ cwd: dir });
    await app.waitForElement('button.code', { timeoutMs: 30_000 });
    await storeSite(app, 'Nahuštěné profily', SITE, boreholes.map(([, b]) => b));
  });
  after(async () => {
    await app?.stop();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  for (const [name, borehole, sheets] of boreholes) {
    test(name, async () => {
      const expected = {
        samples: borehole.samples.map((s) => ({ label: s.label, type: s.type, from: s.from })),
        descriptions: borehole.layers.map((l) => l.description),
      };
      await openBorehole(app, SITE, borehole.name, { waitFor: '.sheet svg.log-page' });
      // The sheet shows this borehole once its header carries the name.
      await app.evaluate(async (n) => {
        for (let i = 0; i < 600; i++) {
          if ([...document.querySelectorAll('.sheet svg.log-page text')].some((t) => t.textContent === n)) return;
          await new Promise((r) => setTimeout(r, 50));
        }
        throw new Error(`the sheet of ${n} is not shown`);
      }, borehole.name);
      const screen = await app.evaluate(async (source, exp) => {
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        return (0, eval)(`(${source})`)(document, exp);
      }, crowdGeometry.toString(), expected);
      assert.deepEqual(screen.faults, [], 'on screen');
      assert.equal(screen.symbols.length, borehole.samples.length, 'every sample drawn on screen');

      // The SVG file, as the program's engine draws it and as librsvg renders it.
      const path = join(dir, `${borehole.name}.svg`);
      await app.setNextFileDialogAnswer(path);
      await app.keys(Keys.Control, 'e');
      for (let i = 0; i < 400 && !(existsSync(path) && readFileSync(path, 'utf8').endsWith('</svg>\n')); i++) await sleep(25);
      const file = await app.evaluate(async (text, source, exp) => {
        const frame = document.createElement('iframe');
        frame.style.cssText = 'position:fixed;left:0;top:0;width:400px;height:400px;border:0;opacity:0;pointer-events:none';
        const loaded = new Promise((r) => frame.addEventListener('load', r, { once: true }));
        document.body.append(frame);
        await loaded;
        try {
          const doc = frame.contentDocument;
          doc.replaceChild(doc.importNode(new DOMParser().parseFromString(text, 'image/svg+xml').documentElement, true), doc.documentElement);
          await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
          return (0, eval)(`(${source})`)(doc.documentElement, exp);
        } finally {
          frame.remove();
        }
      }, readFileSync(path, 'utf8'), crowdGeometry.toString(), expected);
      assert.deepEqual(file.faults, [], 'in the SVG file');
      assert.equal(file.symbols.length, borehole.samples.length, 'every sample in the file');
      // librsvg draws every symbol whole: ink at the middle of its lower edge (a bar's outline, a drop's fill).
      const pxPerMm = 300 / 25.4;
      const img = greyPixels(rsvgToPng(path, join(dir, `${borehole.name}.png`), pxPerMm));
      for (const s of file.symbols) {
        const x = Math.round(((s.left + s.right) / 2) * pxPerMm);
        const yy = Math.round((s.offset + (s.type === 'water' ? (s.top + s.bottom) / 2 : s.bottom - 0.08)) * pxPerMm);
        assert.ok(img.data[yy * img.width + x] < 200, `librsvg draws the ${s.type} symbol at ${s.top.toFixed(2)}–${s.bottom.toFixed(2)} mm of sheet ${s.page + 1} whole`);
      }

      // On paper: every label printed, beside a symbol of the screen's geometry.
      const pdf = join(dir, `${borehole.name}.pdf`);
      assert.deepEqual(await app.printToFile(pdf), { pages: sheets });
      const words = pageWords(pdf);
      for (const s of borehole.samples) {
        const found = words.flatMap((page, i) => page.filter((w) => w.text === s.label).map((w) => ({ ...w, page: i })));
        assert.equal(found.length, 1, `label ${s.label} printed once`);
        const w = found[0];
        const middle = (w.y1 + w.y2) / 2;
        assert.ok(screen.symbols.some((sym) => sym.page === w.page && sym.type === s.type && sym.top - 0.6 <= middle && middle <= sym.bottom + 0.6 && sym.right <= w.x1 + 0.3),
          `label ${s.label} printed beside a ${s.type} symbol`);
      }
    });
  }
});

/** Runs in the program: counts animation frames and the longest gap between two, from now on. */
function watchFrames() {
  const w = (window.__frames = { count: 0, longest: 0, last: performance.now() });
  const tick = (t) => {
    w.longest = Math.max(w.longest, t - w.last);
    w.last = t;
    w.count++;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

/** Runs in the program: waits until a description line of the sheet starts with `head` and was broken with a hyphen. */
async function sheetShowsPiece(head) {
  for (let i = 0; i < 1200; i++) {
    const texts = [...document.querySelectorAll('.sheet svg.log-page g[clip-path] text')].map((t) => t.textContent);
    if (texts.some((t) => t.startsWith(head) && t.endsWith('-'))) return window.__frames ? { ...window.__frames } : null;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`no broken line starting with ${head.slice(0, 20)}`);
}

describe('a description of one long word keeps the window drawing, entered by paste and by import', () => {
  const SITE = '2026-939';
  const word = 'Zkouška'.repeat(2_858).slice(0, 20_000);
  // 100,000 characters: a few lines of words, one word of 30,000, and words again.
  const mixed = (() => {
    const words = (n) => 'jíl písčitý tuhý s úlomky '.repeat(Math.ceil(n / 26)).slice(0, n);
    return (words(500) + 'Kdd'.repeat(10_000) + ' ' + words(100_000)).slice(0, 100_000);
  })();
  let app;
  let dir;
  before(async () => {
    dir = makeTempDir('stralo-long-word-');
    // The database stays in this folder between the two starts.
    app = await startStralo({ cwd: dir, dir });
    await app.waitForElement('button.code', { timeoutMs: 30_000 });
    const imported = printBorehole('DLOUHY', 6);
    imported.layers[0].description = mixed;
    await storeSite(app, 'Dlouhá slova', SITE, [printBorehole('VLOZENI', 6), imported]);
  });
  after(async () => {
    await app?.stop();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  test('imported: a borehole with a 100,000-character description opens, its long word broken into lines, and prints', async () => {
    await openBorehole(app, SITE, 'DLOUHY', { waitFor: '.sheet svg.log-page' });
    await app.evaluate(sheetShowsPiece, 'Kdd');
    const pdf = join(dir, 'dlouhy.pdf');
    assert.deepEqual(await app.printToFile(pdf), { pages: 1 });
    assert.ok(pageWords(pdf)[0].some((w) => /^(Kdd)+K?d?-$|^d?d?(Kdd)+K?d?-$/.test(w.text)), 'a hyphenated piece of the long word on paper');
  });

  test('pasted: a 20,000-character word, then typed into, is drawn, stored, and opens again at the next start', async (t) => {
    await openBorehole(app, SITE, 'VLOZENI', { waitFor: '.sheet svg.log-page' });
    await app.evaluate(async (text) => {
      await navigator.clipboard.writeText(text);
      const area = [...document.querySelectorAll('.inspector label')].find((l) => l.textContent.trim().startsWith('Popis')).querySelector('textarea');
      area.focus();
      area.select();
    }, word);
    await app.evaluate(watchFrames);
    await app.keys(Keys.Control, 'v');
    const pasted = await app.evaluate(sheetShowsPiece, 'Zkouška');
    // Typed at the start of the word: the sheet breaks the changed word again.
    await app.evaluate(() => document.activeElement.setSelectionRange(0, 0));
    await app.keys('Q');
    const typed = await app.evaluate(sheetShowsPiece, 'QZkouška');
    t.diagnostic(`frames while pasting: ${pasted.count}, longest gap ${pasted.longest.toFixed(0)} ms; after typing: ${typed.count}, longest gap ${typed.longest.toFixed(0)} ms`);
    assert.ok(typed.count > pasted.count, 'the window drew frames after the paste');
    // The pass may not have begun yet on a busy machine: wait for the row itself.
    const storedLength = () => execFileSync('sqlite3', [join(dir, 'stralo.db'), "SELECT length(description) FROM layers WHERE description LIKE 'QZkou%'"], { encoding: 'utf8' }).trim();
    for (let i = 0; i < 1200 && storedLength() !== '20001'; i++) await new Promise((r) => setTimeout(r, 50));

    await app.stop();
    assert.equal(storedLength(), '20001', 'the edit reached the file');
    // The tab is remembered: the next start opens the sheet with the word again.
    app = await startStralo({ cwd: dir, dir });
    await app.waitForElement('.sheet svg.log-page', { timeoutMs: 60_000 });
    await app.evaluate(sheetShowsPiece, 'QZkouška');
  });
});
