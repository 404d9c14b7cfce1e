// Sheet layout benchmark: one full recompute of a borehole's sheet geometry
// and the fitting of every text on every page (legend entries, layout,
// column headings, descriptions, interval texts, stratigraphy runs, remarks),
// as the sheet view does on every edit. Measured for the demonstration
// borehole J-1 and for a stress borehole of 500 layers with long descriptions
// over 200 m: in Node with the character-count measurer and in headless
// Chromium with the canvas measurer. Beside them, the cost per character of
// breaking a word without blanks of 1,000 to 100,000 characters (and of a
// 100,000-character text of words around one long word), and J-1 recomputed
// with such a text in one description.
//
// The interface modules are TypeScript; they are bundled with Vite's build API
// into a temporary folder, once as an ES module for Node and once as a plain
// script for the browser page.

import { mkdtempSync, rmSync, writeFileSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const ui = join(root, 'ui');

// The workload, shared by Node and the browser. It imports the interface
// modules by absolute path; Vite compiles them.
const entrySource = `
import { newBorehole } from ${JSON.stringify(join(ui, 'records/records.ts'))};
import { defaultOptions } from ${JSON.stringify(join(ui, 'sheet/options.ts'))};
import { collectLegendItems } from ${JSON.stringify(join(ui, 'sheet/lithology/lithology.ts'))};
import { sheetTexts } from ${JSON.stringify(join(ui, 'sheet/texts.ts'))};
import { layoutLog, depthToY, approxTextWidth } from ${JSON.stringify(join(ui, 'sheet/geometry.ts'))};
import { createMeasure, createMeasureContext } from ${JSON.stringify(join(ui, 'sheet/fitting/measure.ts'))};
import { layoutTextBlocks, fitIntervalText, headingLines, wrapText } from ${JSON.stringify(join(ui, 'sheet/fitting/fitting.ts'))};

const EPS = 1e-9;
let seq = 0;
const id = () => 'r' + ++seq;
const layer = (to, lithology, description, classification = '', consistency = '', stratigraphy = '', weathering = '') =>
  ({ id: id(), to, lithology, description, classification, consistency, weathering, stratigraphy });

export function j1() {
  const b = newBorehole('J-1');
  b.elevation = 213.45;
  b.layers = [
    layer(0.3, 'TOP', 'Ornice hnědočerná, humózní, s kořínky.', '', '', 'Holocén'),
    layer(1.6, 'FILL', 'Navážka hlinitopísčitá, tmavě hnědá, s úlomky cihel, betonu a škváry do 8 cm, středně ulehlá.', 'Y', 'středně ulehlá', 'Antropogen'),
    layer(4.2, 'SICL', 'Hlína sprašová, světle hnědá až okrová, vápnitá, s drobnými konkrecemi CaCO₃, slabě písčitá.', 'F6 CL', 'tuhá', 'Kvartér – pleistocén, eolický'),
    layer(7.8, 'SAGR', 'Štěrk písčitý, šedohnědý, valouny křemene a břidlic do 6 cm, dobře opracované, od 5,4 m zvodnělý.', 'G3 G-F', 'středně ulehlý', 'Kvartér – fluviální terasa'),
    layer(9.5, 'WR', 'Eluvium břidlice: jíl písčitý s úlomky břidlice, rezavě hnědý, úlomky rozpadavé v prstech.', 'F4 CS', 'pevná', 'Ordovik – eluvium', 'W4'),
    layer(15, 'SH', 'Břidlice jílovitá, tmavě šedá, slabě zvětralá, deskovitě rozpadavá, pukliny s limonitickými povlaky, odklon puklin 30–40°.', 'R4', 'R4', 'Ordovik – libeňské souvrství', 'W2'),
  ];
  b.samples = [[1, 1.2, 'disturbed', 'A1'], [2.5, 2.8, 'undisturbed', 'B1'], [5, 5.3, 'disturbed', 'A2'], [6, 6.1, 'water', 'V1'], [11, 11.4, 'core', 'J1']]
    .map(([from, to, type, label]) => ({ id: id(), from, to, type, label }));
  b.water = [{ id: id(), depth: 5.4, kind: 'struck', date: '2026-10-12' }, { id: id(), depth: 4.9, kind: 'standing', date: '2026-10-14' }];
  b.remarks = [{ id: id(), depth: 5.4, text: 'Přítok vody, ustálení za 24 h' }, { id: id(), depth: 9.5, text: 'Od 9,5 m vrtáno s výplachem' }];
  return b;
}

const codes = ['CL', 'SICL', 'SA', 'SAGR', 'GR', 'WR', 'SST', 'SH', 'CLST', 'LST'];
const words = ('jíl písčitý prachovitý šedohnědý tuhý až pevný s úlomky pískovce a břidlice do 5 cm ' +
  'vápnitý s konkrecemi CaCO₃ místy rezavé skvrny limonitu pukliny vyplněné jílem zvodnělý od báze').split(' ');

export function stress() {
  const b = newBorehole('STRESS');
  b.elevation = 300;
  for (let i = 0; i < 500; i++) {
    let text = '';
    for (let w = 0; w < 40; w++) text += (w ? ' ' : '') + words[(i * 7 + w * 3) % words.length];
    b.layers.push(layer(Math.round((i + 1) * 40) / 100, codes[i % codes.length], text + '.',
      'F' + (i % 8) + ' CL', i % 2 ? 'tuhá' : 'pevná', 'Souvrství ' + Math.floor(i / 25), 'W' + (i % 5)));
  }
  for (let i = 0; i < 50; i++) b.remarks.push({ id: id(), depth: i * 4 + 1, text: 'Poznámka ' + i + ': ' + words.slice(0, 12).join(' ') });
  b.water.push({ id: id(), depth: 12.5, kind: 'struck', date: '' });
  return b;
}

/** Layout plus fitting of every page of a borehole under the options. */
export function recompute(b, o, measure) {
  const texts = sheetTexts(o.lang);
  const legend = collectLegendItems(b, o);
  const g = layoutLog(b, o, legend.length);
  const fs = o.fontSize;
  let count = 0;
  for (const box of g.columns) count += headingLines(texts.columns[box.id], box, fs, measure).length;
  const byId = Object.fromEntries(g.columns.map((c) => [c.id, c]));
  for (const page of g.pages) {
    const C = page.from;
    const E = Math.min(page.to, g.total);
    const B = g.bodyTop + page.bodyH;
    const y = (d) => depthToY(g, page, d);
    const layers = [];
    let top = 0;
    for (const l of b.layers) {
      const base = l.to ?? 0;
      if (base > C + EPS && top < E - EPS) layers.push({ l, top, base, y1: y(Math.max(top, C)), y2: y(Math.min(base, E)) });
      top = base;
    }
    if (byId.description) {
      const box = byId.description;
      const blocks = layers.map((p) => ({ key: p.l.id, top: p.y1, bottom: p.y2,
        text: (p.top < C - EPS ? '(' + texts.continued + ') ' : '') + p.l.description }));
      count += layoutTextBlocks(blocks, box.x, box.w, fs, g.lineH, B, o.descriptionLeaders, measure).length;
    }
    for (const [field, size] of [['classification', fs], ['consistency', fs * 0.9], ['weathering', fs]]) {
      const box = byId[field];
      if (!box) continue;
      for (const p of layers) count += fitIntervalText(p.l[field], box, p.y1, p.y2, size, measure).length;
    }
    if (byId.stratigraphy) {
      const box = byId.stratigraphy;
      let start = 0;
      for (let i = 0; i < b.layers.length; i++) {
        const base = b.layers[i].to ?? 0;
        const next = b.layers[i + 1];
        if (!next || next.stratigraphy !== b.layers[i].stratigraphy) {
          if (base > C + EPS && start < E - EPS) {
            count += fitIntervalText(b.layers[i].stratigraphy, box, y(Math.max(start, C)), y(Math.min(base, E)), fs * 0.9, measure).length;
          }
          start = base;
        }
      }
    }
    if (byId.remarks) {
      const box = byId.remarks;
      const rs = b.remarks.filter((r) => r.depth >= C && r.depth <= E).sort((a, c) => a.depth - c.depth);
      const blocks = rs.map((r) => ({ key: r.id, top: y(r.depth), bottom: B, text: r.depth.toFixed(2) + ': ' + r.text }));
      count += layoutTextBlocks(blocks, box.x, box.w, fs * 0.9, g.lineH * 0.9, B, true, measure).length;
    }
  }
  return { pages: g.pages.length, count };
}

export function scenario(name) {
  const o = defaultOptions();
  // The stress borehole also shows the remark and the consistency columns.
  if (name === 'stress') for (const c of o.columns) if (c.id === 'remarks' || c.id === 'consistency') c.on = true;
  return { b: name === 'stress' ? stress() : j1(), o };
}

/** Number of measurements and measured characters of one recompute. */
export function countMeasurements(name) {
  const { b, o } = scenario(name);
  let calls = 0;
  let chars = 0;
  recompute(b, o, (t, s) => {
    calls++;
    chars += t.length;
    return approxTextWidth(t, s);
  });
  return { calls, chars };
}

/** A word of n characters without a blank; the last character differs per round, so nothing is remembered between rounds. */
function longWord(n, round) {
  return 'abcdefghij'.repeat(Math.ceil(n / 10)).slice(0, n - 1) + String.fromCharCode(97 + (round % 26));
}

/** Words and one long word, n characters in all, as pasted text can be. */
function mixedText(n, round) {
  const word = longWord(Math.floor(n / 5), round);
  let head = '';
  while (head.length < (n - word.length) / 2) head += words[head.length % words.length] + ' ';
  return (head + word + ' ' + head).slice(0, n);
}

/**
 * Breaking one description of n characters into all its lines in the J-1
 * description column (87.4 mm at 2.5 mm): nanoseconds per character, median
 * of the rounds. A long word costs in proportion to its length when this
 * stays flat as n grows.
 */
export function wrapPerChar(n, canvas, mixed = false, rounds = 9) {
  const measure = canvas ? createMeasure('sans', createMeasureContext()) : approxTextWidth;
  const times = [];
  let lines = 0;
  // Warm up on a shorter text first, so the figures compare running code alike.
  for (let r = 0; r < 3; r++) wrapText(longWord(Math.min(n, 2_000), r), 87.4, 2.5, measure);
  for (let r = 0; r < rounds; r++) {
    const text = mixed ? mixedText(n, r) : longWord(n, r);
    const t0 = performance.now();
    lines = wrapText(text, 87.4, 2.5, measure).length;
    times.push(performance.now() - t0);
  }
  times.sort((x, y) => x - y);
  return { nsPerChar: (times[times.length >> 1] * 1e6) / n, lines };
}

/** Median time (ms) of a whole-sheet recompute of J-1 whose second layer holds a text of n characters, changed every round as when typing in it. */
export function j1WithText(n, canvas, mixed, rounds = 9) {
  const { b, o } = scenario('j1');
  const measure = canvas ? createMeasure(o.fontFamily, createMeasureContext()) : approxTextWidth;
  const times = [];
  for (let r = 0; r < rounds; r++) {
    b.layers[1].description = mixed ? mixedText(n, r) : longWord(n, r);
    const t0 = performance.now();
    recompute(b, o, measure);
    times.push(performance.now() - t0);
  }
  times.sort((x, y) => x - y);
  return times[times.length >> 1];
}

/** Median time (ms) of one recompute, timing batches so the clock's resolution does not matter. */
export function run(name, canvas, rounds = 41, batch = 5) {
  const { b, o } = scenario(name);
  const measure = canvas ? createMeasure(o.fontFamily, createMeasureContext()) : approxTextWidth;
  let info = recompute(b, o, measure);
  for (let i = 0; i < 20; i++) info = recompute(b, o, measure);
  const times = [];
  for (let r = 0; r < rounds; r++) {
    const t0 = performance.now();
    for (let i = 0; i < batch; i++) recompute(b, o, measure);
    times.push((performance.now() - t0) / batch);
  }
  times.sort((x, y) => x - y);
  return { median: times[times.length >> 1], pages: info.pages, count: info.count };
}
`;

const started = performance.now();
const tmp = mkdtempSync(join(tmpdir(), 'sheet-layout-bench-'));
let exitCode = 0;
try {
  writeFileSync(join(tmp, 'entry.js'), entrySource);
  const requireUi = createRequire(join(ui, 'package.json'));
  const vite = await import(pathToFileURL(requireUi.resolve('vite')).href);
  await vite.build({
    configFile: false,
    root: tmp,
    logLevel: 'silent',
    build: {
      outDir: join(tmp, 'out'),
      emptyOutDir: true,
      minify: false,
      lib: { entry: join(tmp, 'entry.js'), name: 'SheetBench', formats: ['es', 'iife'], fileName: (f) => `bench.${f}.js` },
    },
  });

  const print = (name, value, target) =>
    console.log(['BENCH', name, value.toFixed(3), 'ms', target].join('\t'));

  // Node, character-count measurer.
  const mod = await import(pathToFileURL(join(tmp, 'out', 'bench.es.js')).href);
  for (const [name, target] of [['j1', '1'], ['stress', '8']]) {
    const r = mod.run(name, false);
    const m = mod.countMeasurements(name);
    console.error(`node ${name}: ${r.pages} pages, ${r.count} items, ${m.calls} measurements of ${m.chars} characters`);
    print(`sheet_layout.node.${name}.median`, r.median, `<= ${target}`);
  }

  const LONG = [1_000, 10_000, 100_000];
  const printPerChar = (env, r, n, mixed) =>
    console.log(['BENCH', `sheet_layout.${env}.${mixed ? 'mixed' : 'word'}_${n}.per_char`, r.nsPerChar.toFixed(1), 'ns', 'flat from 1,000 to 100,000'].join('\t'));
  for (const n of LONG) printPerChar('node', mod.wrapPerChar(n, false), n, false);
  printPerChar('node', mod.wrapPerChar(100_000, false, true), 100_000, true);
  print('sheet_layout.node.j1_word_20000.median', mod.j1WithText(20_000, false, false), '<= 16');
  print('sheet_layout.node.j1_mixed_100000.median', mod.j1WithText(100_000, false, true), '<= 16');

  // Headless Chromium, canvas measurer.
  const requireE2e = createRequire(join(root, 'e2e', 'package.json'));
  const { chromium } = requireE2e('playwright-core');
  const profile = join(tmp, 'profile');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    await page.setContent('<!doctype html><html><head><meta charset="utf-8"></head><body></body></html>');
    await page.addScriptTag({ content: readFileSync(join(tmp, 'out', 'bench.iife.js'), 'utf8') });
    for (const [name, target] of [['j1', '1'], ['stress', '8']]) {
      const r = await page.evaluate((n) => {
        const hasCanvas = !!document.createElement('canvas').getContext('2d');
        return { ...globalThis.SheetBench.run(n, true), hasCanvas };
      }, name);
      if (!r.hasCanvas) throw new Error('no 2D canvas in Chromium');
      console.error(`chromium ${name}: ${r.pages} pages, ${r.count} items`);
      print(`sheet_layout.chromium.${name}.median`, r.median, `<= ${target}`);
    }
    for (const [n, mixed] of [...LONG.map((n) => [n, false]), [100_000, true]]) {
      printPerChar('chromium', await page.evaluate(([n, mixed]) => globalThis.SheetBench.wrapPerChar(n, true, mixed), [n, mixed]), n, mixed);
    }
    for (const [n, mixed] of [[20_000, false], [100_000, true]]) {
      const ms = await page.evaluate(([n, mixed]) => globalThis.SheetBench.j1WithText(n, true, mixed), [n, mixed]);
      print(`sheet_layout.chromium.j1_${mixed ? 'mixed' : 'word'}_${n}.median`, ms, '<= 16');
    }
  } finally {
    await context.close();
  }
} catch (err) {
  console.error('sheet_layout bench failed:', err);
  exitCode = 1;
} finally {
  rmSync(tmp, { recursive: true, force: true });
  console.error(`sheet_layout bench took ${((performance.now() - started) / 1000).toFixed(1)} s`);
}
process.exit(exitCode);
