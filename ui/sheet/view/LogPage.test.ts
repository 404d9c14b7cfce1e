// @vitest-environment jsdom
import { cleanup, render } from '@testing-library/svelte';
import { afterEach, describe, expect, test, vi } from 'vitest';
import LogPage from './LogPage.svelte';
import type { Borehole } from '../../records/records';
import { builtInTemplates, defaultOptions } from '../options';
import type { OutputOptions } from '../options';
import { collectLegendItems } from '../lithology/lithology';
import { approxTextWidth, layoutLog } from '../geometry';
import { fixtureHV1, fixtureJ1, fixtureSite } from '../testing/fixtures';

afterEach(cleanup);

interface PageSetup {
  borehole?: Borehole;
  options?: OutputOptions;
  index?: number;
  selectedLayerId?: string | null;
  onselectlayer?: (id: string) => void;
}

function renderPage(setup: PageSetup = {}) {
  const borehole = setup.borehole ?? fixtureJ1();
  const o = setup.options ?? defaultOptions();
  const legendItems = collectLegendItems(borehole, o);
  const g = layoutLog(borehole, o, legendItems.length);
  const page = g.pages[setup.index ?? 0];
  const { container } = render(LogPage, {
    borehole, site: fixtureSite([borehole]), o, g, page, measure: approxTextWidth, legendItems,
    selectedLayerId: setup.selectedLayerId, onselectlayer: setup.onselectlayer,
  });
  const svg = container.querySelector('svg.log-page') as SVGSVGElement;
  return { svg, g, page };
}

const num = (el: Element | null | undefined, name: string) => Number(el?.getAttribute(name));
const texts = (root: Element) => [...root.querySelectorAll('text')];
/** Plain texts, without the header fields (whose spans join into one text content). */
const plainTexts = (root: Element) => texts(root).filter((t) => !t.querySelector('tspan'));
const textWith = (root: Element, content: string) => plainTexts(root).find((t) => t.textContent === content);
const body = (svg: Element) => svg.querySelector(':scope > g[clip-path]') as SVGGElement;

function templateOptions(name: string): OutputOptions {
  return structuredClone(builtInTemplates().find((t) => t.name === name)!.options);
}

describe('page root and definitions', () => {
  test('root attributes, definitions and child order', () => {
    const { svg } = renderPage();
    expect(svg.namespaceURI).toBe('http://www.w3.org/2000/svg');
    expect(svg.getAttribute('viewBox')).toBe('0 0 210 297');
    expect(svg.getAttribute('width')).toBe('210mm');
    expect(svg.getAttribute('height')).toBe('297mm');
    expect(svg.getAttribute('fill')).toBe('#111');
    expect(svg.getAttribute('font-size')).toBe('2.5');
    expect(svg.getAttribute('font-family')).toBe('Arial, Helvetica, sans-serif');

    const patterns = [...svg.querySelectorAll('defs > pattern')];
    expect(patterns).toHaveLength(26);
    expect(patterns[0].id).toBe('pg0-TOP');
    expect(patterns[21].id).toBe('pg0-COAL');
    expect(patterns.slice(22).map((p) => p.id)).toEqual(['pg0-w-gravel', 'pg0-w-bentonite', 'pg0-w-cement', 'pg0-w-backfill']);
    expect(patterns[0].getAttribute('patternUnits')).toBe('userSpaceOnUse');
    // A tile holds only its ink; its background lies under each hatched shape.
    expect(patterns.every((p) => p.querySelector('rect') === null)).toBe(true);
    const clip = svg.querySelector('defs > clipPath#pg0-body > rect');
    expect([num(clip, 'x'), num(clip, 'y'), num(clip, 'width'), num(clip, 'height')]).toEqual([10, 59.25, 190, 193]);
    // A second strip, just above the body over the water column, keeps a level at the body's top visible.
    const strip = svg.querySelector('defs > clipPath#pg0-body > rect + rect');
    expect([num(strip, 'y'), num(strip, 'height')]).toEqual([59.25 - 2.6, 2.6]);

    const children = [...svg.children];
    expect(children[0].tagName).toBe('defs');
    expect(children[1].tagName).toBe('rect');
    expect(children[1].getAttribute('fill')).toBe('#fff');
    expect(num(children[1], 'width')).toBe(210);
    // Header box comes right after the background, the clipped body after the heading band.
    expect(num(children[2], 'y')).toBe(10);
    const bodyIndex = children.indexOf(body(svg));
    expect(body(svg).getAttribute('clip-path')).toBe('url(#pg0-body)');
    expect(children[bodyIndex - 1].textContent).not.toBe('');
    const frame = children.find((c) => c.tagName === 'rect' && c.getAttribute('stroke-width') === '0.3'
      && num(c, 'y') === 45.25);
    expect(children.indexOf(frame!)).toBeGreaterThan(bodyIndex);
  });

  test.each([
    ['serif', '"Times New Roman", Times, serif'],
    ['condensed', '"Arial Narrow", "Roboto Condensed", Arial, sans-serif'],
  ] as const)('font family %s', (fontFamily, expected) => {
    const o = defaultOptions();
    o.fontFamily = fontFamily;
    expect(renderPage({ options: o }).svg.getAttribute('font-family')).toBe(expected);
  });
});

describe('worked example J-1 under the defaults', () => {
  test('header block', () => {
    const { svg } = renderPage();
    const box = svg.children[2];
    expect([num(box, 'x'), num(box, 'y'), num(box, 'width'), num(box, 'height')]).toEqual([10, 10, 190, 35.25]);
    const rule = [...svg.querySelectorAll(':scope > line')].find((l) => num(l, 'y1') === 22);
    expect(rule && [num(rule, 'x1'), num(rule, 'x2'), num(rule, 'stroke-width')]).toEqual([10, 200, 0.12]);
    expect(textWith(svg, 'Zemvik s.r.o.')?.getAttribute('y')).toBe('14.6');
    expect(textWith(svg, 'GEOLOGICKÁ DOKUMENTACE VRTU')?.getAttribute('y')).toBe('19.4');
    const name = textWith(svg, 'J-1')!;
    expect([num(name, 'x'), name.getAttribute('text-anchor'), num(name, 'font-size')]).toEqual([198, 'end', 6.5]);

    const fields = texts(svg).filter((t) => t.querySelector('tspan'));
    expect(fields).toHaveLength(14);
    expect([...new Set(fields.map((f) => num(f, 'y')))]).toEqual([25.05, 29.3, 33.55, 37.8, 42.05]);
    const xs = [...new Set(fields.map((f) => num(f, 'x')))];
    expect(xs.map((x) => x.toFixed(2))).toEqual(['12.00', '75.33', '138.67']);
    const values = Object.fromEntries(fields.map((f) => [f.children[0].textContent, f.children[1].textContent]));
    expect(values).toMatchObject({
      'Akce: ': '2026-041 – Bytový dům Libeň',
      'Souřadnice: ': 'Y 739512,30  X 1041278,60  (S-JTSK)',
      'Kóta terénu: ': '213,45 m Bpv',
      'Vrtáno: ': '12. 10. 2026 – 13. 10. 2026',
      'Hloubka vrtu: ': '15,00 m',
      'Měřítko: ': '1 : 100',
    });
    // The two blanks inside the coordinates must survive rendering, which
    // would otherwise collapse them into one.
    expect(fields.every((f) => f.getAttribute('xml:space') === 'preserve')).toBe(true);
    expect(fields[0].children[0].getAttribute('fill')).toBe('#555');
    expect(fields[0].children[1].getAttribute('font-weight')).toBe('bold');
  });

  test('heading band, frame and separators', () => {
    const { svg } = renderPage();
    const depthTitle = textWith(svg, 'Hloubka')!;
    expect(num(depthTitle, 'y')).toBeCloseTo(49.6, 2);
    expect([num(depthTitle, 'x'), depthTitle.getAttribute('text-anchor')]).toEqual([15.5, 'middle']);
    // "Nadm. výška" takes two lines in the 12 mm elevation column.
    const second = texts(svg).find((t) => num(t, 'x') === 27 && num(t, 'y') > 50 && num(t, 'y') < 53);
    expect(num(second, 'y')).toBeCloseTo(52.13, 2);
    const units = texts(svg).filter((t) => num(t, 'y') === 58.05).map((t) => t.textContent);
    expect(units).toEqual(['[m]', '[m n. m.]', '[m]']);
    const cells = [...svg.querySelectorAll(':scope > rect')].filter((r) => r.getAttribute('fill') === '#f1f1ee');
    expect(cells).toHaveLength(9);
    expect([num(cells[0], 'y'), num(cells[0], 'height'), num(cells[0], 'stroke-width')]).toEqual([45.25, 14, 0.24]);

    const frame = [...svg.querySelectorAll(':scope > rect')].find((r) => num(r, 'y') === 45.25 && r.getAttribute('fill') === 'none')!;
    expect(num(frame, 'y') + num(frame, 'height')).toBeCloseTo(252.25, 6);
    const seps = [...svg.querySelectorAll(':scope > line')].filter((l) => num(l, 'stroke-width') === 0.18);
    expect(seps.map((l) => num(l, 'x1'))).toEqual([21, 33, 46, 62, 74, 163, 179, 192]);
    expect([num(seps[0], 'y1'), num(seps[0], 'y2')]).toEqual([59.25, 252.25]);
  });

  test('legend box', () => {
    const { svg } = renderPage();
    const box = [...svg.querySelectorAll(':scope > rect')].find((r) => num(r, 'y') === 252.25)!;
    expect([num(box, 'height'), num(box, 'width')]).toEqual([22.75, 190]);
    expect(num(textWith(svg, 'Vysvětlivky'), 'y')).toBe(256.25);
    const labels = ['Ornice', 'Navážka', 'Hlína, prach', 'Štěrk písčitý', 'Zvětralá hornina, eluvium', 'Břidlice',
      'naražená HPV', 'ustálená HPV', 'porušený vzorek', 'neporušený vzorek', 'vzorek jádra', 'vzorek vody'];
    const rowTops = [257.75, 263, 268.25];
    labels.forEach((label, i) => {
      const t = textWith(svg, label)!;
      expect(num(t, 'x')).toBeCloseTo(10 + 1.5 + (i % 4) * 47.5 + 9.5, 6);
      expect(num(t, 'y')).toBeCloseTo(rowTops[Math.floor(i / 4)] + 2.5 * 1.15, 6);
    });
    const topsoil = [...svg.querySelectorAll(':scope > rect')].find((r) => r.getAttribute('fill') === 'url(#pg0-TOP)')!;
    expect([num(topsoil, 'x'), num(topsoil, 'y'), num(topsoil, 'width'), num(topsoil, 'height')]).toEqual([11.5, 257.75, 8, 3.75]);
  });

  test('footer', () => {
    const { svg } = renderPage();
    const rule = [...svg.querySelectorAll(':scope > line')].find((l) => num(l, 'y1') === 276);
    expect(rule && [num(rule, 'x1'), num(rule, 'x2'), num(rule, 'stroke-width')]).toEqual([10, 200, 0.2]);
    const logged = textWith(svg, 'Dokumentoval: Jana Nováková')!;
    const checked = textWith(svg, 'Kontroloval: Petr Dvořák')!;
    expect([num(logged, 'x'), num(logged, 'y'), num(checked, 'x'), num(checked, 'y')]).toEqual([10, 280, 86, 280]);
    const pageText = textWith(svg, 'Vrt J-1 · List 1 / 1')!;
    expect([num(pageText, 'x'), num(pageText, 'y'), pageText.getAttribute('text-anchor')]).toEqual([200, 286.5, 'end']);
    const note = texts(svg).find((t) => t.textContent?.startsWith('Vytištěno '))!;
    expect([num(note, 'x'), num(note, 'y'), note.getAttribute('fill')]).toEqual([10, 286.5, '#444']);
    expect(note.textContent).toMatch(/^Vytištěno \d{1,2}\. \d{1,2}\. \d{4}$/);
  });

  test('body: ticks, boundaries, base labels and end mark', () => {
    const { svg } = renderPage();
    const g = body(svg);
    const depthLabels = texts(g).filter((t) => num(t, 'x') === 18.8).map((t) => t.textContent);
    expect(depthLabels).toEqual(['0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '11', '12', '13', '14', '15']);
    // The tick at the top edge has its label below the line.
    expect(num(textWith(g, '0'), 'y')).toBeCloseTo(59.25 + 2.625, 6);
    const bases = texts(g).filter((t) => t.getAttribute('font-weight') === 'bold' && num(t, 'x') === 45.2).map((t) => t.textContent);
    expect(bases).toEqual(['0,30', '1,60', '4,20', '7,80', '9,50']);
    const boundaryYs = new Set([...g.querySelectorAll('line')].filter((l) => num(l, 'stroke-width') === 0.2).map((l) => num(l, 'y1')));
    expect([...boundaryYs]).toEqual([62.25, 75.25, 101.25, 137.25, 154.25]);
    const end = [...g.querySelectorAll('line')].find((l) => num(l, 'stroke-width') === 0.5)!;
    expect([num(end, 'y1'), num(end, 'x1'), num(end, 'x2')]).toEqual([209.25, 10, 200]);
    const endText = textWith(g, 'Konec vrtu 15,00 m')!;
    expect([num(endText, 'x'), num(endText, 'y')]).toEqual([75, 212.5]);
    expect(g.querySelector('.ui')).toBeNull();
  });
});

describe('pages, continuation and identifiers', () => {
  test('second page of a two-page log', () => {
    const o = templateOptions('Skalní jádro');
    const { svg, g: layout } = renderPage({ options: o, index: 1 });
    expect(layout.pages).toHaveLength(2);
    expect(svg.querySelector('#pg1-CL')).not.toBeNull();
    expect(svg.querySelector('#pg1-w-gravel')).not.toBeNull();
    expect(svg.querySelector('#pg1-body')).not.toBeNull();
    expect(svg.querySelector('[id^="pg0"]')).toBeNull();
    const g = body(svg);
    expect(g.getAttribute('clip-path')).toBe('url(#pg1-body)');
    // Layer L6 (9.5–15 m) continues from page 1 (0–9.65 m).
    const first = texts(g).find((t) => t.textContent?.startsWith('(pokračování) '));
    expect(first?.textContent).toMatch(/^\(pokračování\) Bř/);
    // No boundary at the page top, no base label for the layer ending at the page end.
    const boundaries = [...g.querySelectorAll('line')].filter((l) => num(l, 'stroke-width') === 0.2);
    expect(boundaries).toHaveLength(0);
    expect(textWith(svg, 'Vrt J-1 · List 2 / 2')).toBeTruthy();
    expect(textWith(g, 'Konec vrtu 15,00 m')).toBeTruthy();
    // Depth labels at 1 : 50 use one decimal; page 2 starts at 9.65 m.
    expect(textWith(g, '10,0')).toBeTruthy();
    expect(textWith(g, '9,5')).toBeUndefined();
  });

  test('page index 2 uses its own identifiers', () => {
    const o = defaultOptions();
    o.scale = 25;
    const { svg } = renderPage({ options: o, index: 2 });
    for (const id of ['pg2-CL', 'pg2-w-gravel', 'pg2-body']) expect(svg.querySelector(`#${id}`)).not.toBeNull();
    const ids = [...svg.querySelectorAll('[id]')].map((el) => el.id);
    expect(ids.every((id) => id.startsWith('pg2-'))).toBe(true);
    expect(new Set(ids).size).toBe(ids.length);
    const refs = [...svg.querySelectorAll('[fill^="url("], [clip-path]')].map((el) => el.getAttribute('fill') ?? el.getAttribute('clip-path'));
    expect(refs.every((r) => r === null || /^url\(#pg2-/.test(r) || !r.startsWith('url('))).toBe(true);
  });

  test('first page of two carries the continuation mark and no end mark', () => {
    const { svg } = renderPage({ options: templateOptions('Skalní jádro'), index: 0 });
    expect(textWith(svg, 'Vrt J-1 · List 1 / 2 · pokračování →')).toBeTruthy();
    expect(texts(body(svg)).some((t) => t.textContent?.startsWith('Konec vrtu'))).toBe(false);
    expect(textWith(body(svg), '0,5')).toBeTruthy();
  });

  test('a base exactly at a page break gets no boundary or label on either page', () => {
    const b = fixtureJ1();
    b.layers = [
      { ...b.layers[0], id: 'A', to: 1 },
      { ...b.layers[1], id: 'B', to: 30 },
    ];
    b.samples = []; b.water = []; b.tests = []; b.coreRuns = []; b.remarks = [];
    const o = defaultOptions();
    const breakDepth = layoutLog(b, o, collectLegendItems(b, o).length).pages[0].to;
    b.layers[0].to = breakDepth;
    for (const index of [0, 1]) {
      const { svg } = renderPage({ borehole: b, index });
      const g = body(svg);
      const boundaries = [...g.querySelectorAll('line')].filter((l) => num(l, 'stroke-width') === 0.2);
      expect(boundaries.map((l) => num(l, 'y1'))).toEqual([]);
      expect(textWith(g, breakDepth.toFixed(2).replace('.', ','))).toBeUndefined();
      cleanup();
    }
  });

  test('legend "last" draws the legend box only on the last page', () => {
    const o = templateOptions('Hydrogeologický vrt (HG)');
    const hv = fixtureHV1();
    const first = renderPage({ borehole: hv, options: o, index: 0 }).svg;
    expect(textWith(first, 'Vysvětlivky')).toBeUndefined();
    cleanup();
    const last = renderPage({ borehole: hv, options: o, index: 1 }).svg;
    expect(textWith(last, 'Vysvětlivky')).toBeTruthy();
    expect(textWith(last, 'perforace / filtr')).toBeTruthy();
    expect(last.querySelector('[fill="url(#pg1-w-bentonite)"]')).not.toBeNull();
  });
});

describe('options that change the page', () => {
  test('header off: no header, heading band at the top margin', () => {
    const o = defaultOptions();
    o.header.show = false;
    const { svg } = renderPage({ options: o });
    expect(svg.querySelectorAll('text tspan')).toHaveLength(0);
    expect(textWith(svg, 'GEOLOGICKÁ DOKUMENTACE VRTU')).toBeUndefined();
    const cell = [...svg.querySelectorAll(':scope > rect')].find((r) => r.getAttribute('fill') === '#f1f1ee');
    expect(num(cell, 'y')).toBe(10);
  });

  test('header on without any field: company, title, name and rule in a 14 mm block', () => {
    const o = defaultOptions();
    for (const key of Object.keys(o.header.fields) as (keyof typeof o.header.fields)[]) o.header.fields[key] = false;
    const { svg, g } = renderPage({ options: o });
    expect(g.headerH).toBe(14);
    expect(svg.querySelectorAll('text tspan')).toHaveLength(0);
    const box = svg.children[2];
    expect([num(box, 'y'), num(box, 'height')]).toEqual([10, 14]);
    for (const t of ['Zemvik s.r.o.', 'GEOLOGICKÁ DOKUMENTACE VRTU', 'J-1']) expect(textWith(svg, t)).toBeTruthy();
    expect([...svg.querySelectorAll(':scope > line')].some((l) => num(l, 'y1') === 22)).toBe(true);
    const cell = [...svg.querySelectorAll(':scope > rect')].find((r) => r.getAttribute('fill') === '#f1f1ee');
    expect(num(cell, 'y')).toBe(24);
  });

  test.each([
    ['cs', '', 'GEOLOGICKÁ DOKUMENTACE VRTU'],
    ['en', '', 'BOREHOLE LOG'],
    ['cs', 'Profil sondy', 'Profil sondy'],
    ['en', 'Profil sondy', 'Profil sondy'],
  ] as const)('%s sheet with title option %j shows %j', (lang, title, shown) => {
    const o = defaultOptions();
    o.lang = lang;
    o.header.title = title;
    const t = textWith(renderPage({ options: o }).svg, shown);
    expect([num(t, 'x'), num(t, 'y'), num(t, 'font-size'), t?.getAttribute('font-weight')]).toEqual([12, 19.4, 3.75, 'bold']);
  });

  const fieldValues = (svg: Element) => Object.fromEntries(
    texts(svg).filter((t) => t.querySelector('tspan')).map((t) => [t.children[0].textContent, t.children[1].textContent]),
  );

  test.each<[string, (b: Borehole, o: OutputOptions) => void, string, string]>([
    ['x without y', (b) => { b.y = null; }, 'Souřadnice: ', '—'],
    ['y without x', (b) => { b.x = null; }, 'Souřadnice: ', '—'],
    ['only the end date', (b) => { b.dateStart = ''; }, 'Vrtáno: ', '13. 10. 2026'],
    ['only the start date', (b) => { b.dateEnd = ''; }, 'Vrtáno: ', '12. 10. 2026'],
    ['no dates', (b) => { b.dateStart = ''; b.dateEnd = ''; }, 'Vrtáno: ', '—'],
    ['dates on an English sheet', (_b, o) => { o.lang = 'en'; }, 'Drilled: ', '2026-10-12 – 2026-10-13'],
    ['no ground elevation', (b) => { b.elevation = null; }, 'Kóta terénu: ', '—'],
    ['an empty purpose', (b) => { b.purpose = ''; }, 'Účel vrtu: ', '—'],
    ['no records: depth at least 1 m', (b) => {
      b.layers = []; b.samples = []; b.water = []; b.tests = []; b.coreRuns = []; b.remarks = [];
    }, 'Hloubka vrtu: ', '1,00 m'],
    ['the automatic scale', (b, o) => { b.layers[5].to = 30; o.scale = 0; }, 'Měřítko: ', '1 : 200'],
  ])('header field with %s', (_name, change, label, value) => {
    const b = fixtureJ1();
    const o = defaultOptions();
    change(b, o);
    expect(fieldValues(renderPage({ borehole: b, options: o }).svg)[label]).toBe(value);
  });

  test('a site without a code shows its name alone as the project', () => {
    const b = fixtureJ1();
    const o = defaultOptions();
    const site = { ...fixtureSite([b]), code: '' };
    const legendItems = collectLegendItems(b, o);
    const g = layoutLog(b, o, legendItems.length);
    const { container } = render(LogPage, { borehole: b, site, o, g, page: g.pages[0], measure: approxTextWidth, legendItems });
    expect(fieldValues(container)['Akce: ']).toBe('Bytový dům Libeň');
  });

  test('legend "page" without entries: no legend box, the body reaches the footer band', () => {
    const o = defaultOptions();
    o.columns = o.columns.map((c) => ({ ...c, on: ['depth', 'description'].includes(c.id) }));
    const { svg, g } = renderPage({ options: o });
    expect(g.legendH).toBe(0);
    expect(textWith(svg, 'Vysvětlivky')).toBeUndefined();
    const frame = [...svg.querySelectorAll(':scope > rect')].find((r) => num(r, 'y') === 59.25 - 14 && r.getAttribute('fill') === 'none')!;
    expect(num(frame, 'y') + num(frame, 'height')).toBeCloseTo(297 - 10 - 12, 6);
    expect([...svg.querySelectorAll(':scope > rect')].filter((r) => num(r, 'stroke-width') === 0.3)).toHaveLength(2);
  });

  test('black and white', () => {
    const o = defaultOptions();
    o.colorMode = 'bw';
    const hv = fixtureHV1();
    hv.samples.push({ id: 'SW', from: 2, to: 2.1, type: 'water', label: 'V2' });
    o.columns.find((c) => c.id === 'samples')!.on = true;
    o.columns.find((c) => c.id === 'well')!.on = true;
    const { svg } = renderPage({ borehole: hv, options: o });
    // Each hatched shape lies over a plain fill of its tile's background.
    const under = (id: string) => svg.querySelector(`[fill="url(#${id})"]`)?.previousElementSibling?.getAttribute('fill');
    expect(under('pg0-SST')).toBe('#fff');
    expect(under('pg0-COAL')).toBe('#222');
    expect(under('pg0-w-gravel')).toBe('#fff');
    expect([...svg.querySelectorAll(':scope > rect')].some((r) => r.getAttribute('fill') === '#f1f1ee')).toBe(false);
    const triangles = [...body(svg).querySelectorAll('polygon')];
    expect(triangles.map((t) => [t.getAttribute('fill'), t.getAttribute('stroke')])).toEqual([['#fff', '#111'], ['#111', '#111']]);
    expect(body(svg).querySelector('path')?.getAttribute('fill')).toBe('#fff');
  });

  test('SPT axis labels of a 20 mm tests column', () => {
    const o = defaultOptions();
    o.columns = o.columns.map((c) => ({ ...c, on: ['depth', 'description', 'tests'].includes(c.id) }));
    const { svg, g } = renderPage({ options: o });
    const box = g.columns.find((c) => c.id === 'tests')!;
    expect(box.w).toBe(20);
    const axis = ['0', '25', '50'].map((v) => texts(svg).find((t) => t.textContent === v && num(t, 'y') === 58.05)!);
    // Centred on their places on the axis; the last one would cross the column's edge there and keeps 0.3 mm inside it.
    const half50 = approxTextWidth('50', 2.5 * 0.75) / 2;
    expect(axis.map((t) => num(t, 'x') - box.x).map((d) => Number(d.toFixed(3)))).toEqual([1, 10, Number((20 - 0.3 - half50).toFixed(3))]);
  });

  test.each([
    ['Poznámka', true, 'Poznámka · Vytištěno '],
    ['Poznámka', false, 'Poznámka'],
    ['', true, 'Vytištěno '],
    ['', false, ''],
  ])('footer note %j with print date %s', (note, printDate, start) => {
    const o = defaultOptions();
    o.footer.note = note;
    o.footer.printDate = printDate;
    const { svg } = renderPage({ options: o });
    const line = texts(svg).find((t) => num(t, 'y') === 286.5 && num(t, 'x') === 10)!;
    expect(line).toBeTruthy();
    if (printDate) expect(line.textContent?.startsWith(start)).toBe(true);
    else expect(line.textContent).toBe(start);
  });

  test('empty signatures and English sheet', () => {
    const o = defaultOptions();
    o.lang = 'en';
    const b = fixtureJ1();
    b.loggedBy = '';
    b.checkedBy = '';
    b.layers = [];
    b.samples = []; b.water = []; b.tests = []; b.coreRuns = []; b.remarks = [];
    const { svg } = renderPage({ borehole: b, options: o });
    expect(textWith(svg, 'Logged by: …………………')).toBeTruthy();
    expect(textWith(svg, 'Checked by: …………………')).toBeTruthy();
    expect(textWith(svg, 'BOREHOLE LOG')).toBeTruthy();
    expect(textWith(body(svg), 'End of borehole 1.00 m')).toBeTruthy();
    const depth = texts(svg).find((t) => t.children[0]?.textContent === 'Final depth: ');
    expect(depth?.children[1].textContent).toBe('1.00 m');
  });
});

describe('text safety and selection', () => {
  test('markup in a description is drawn as characters', () => {
    const b = fixtureJ1();
    b.layers[3].description = '<script>alert(1)</script> & <b>x</b>';
    const { svg } = renderPage({ borehole: b });
    expect(svg.querySelector('script')).toBeNull();
    expect(svg.querySelector('b')).toBeNull();
    expect(svg.textContent).toContain('<script>alert(1)</script>');
    expect(svg.textContent).toContain('& <b>x</b>');
  });

  test('overlay bands only with a click handler; clicks report the layer id', () => {
    const onselect = vi.fn();
    const { svg } = renderPage({ selectedLayerId: 'L3', onselectlayer: onselect });
    const bands = [...body(svg).querySelectorAll('rect.ui')];
    expect(bands).toHaveLength(6);
    expect(bands.map((b) => b.getAttribute('data-layer-id'))).toEqual(['L1', 'L2', 'L3', 'L4', 'L5', 'L6']);
    expect(bands[2].getAttribute('fill')).toBe('rgba(0,120,212,0.07)');
    expect(bands[2].getAttribute('stroke')).toBe('#0078d4');
    expect(bands[0].getAttribute('fill')).toBe('transparent');
    expect(bands[0].getAttribute('stroke')).toBe('none');
    expect([num(bands[0], 'x'), num(bands[0], 'width'), num(bands[0], 'stroke-width')]).toEqual([10, 190, 0.6]);
    expect(bands[0].getAttribute('style')).toMatch(/cursor:\s*pointer/);
    // The overlay and the end mark are the last things in the body.
    expect(body(svg).lastElementChild?.textContent).toBe('Konec vrtu 15,00 m');
    (bands[4] as SVGRectElement).dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(onselect).toHaveBeenCalledWith('L5');
  });

  test('a layer thinner than 0.6 mm still gets a 0.6 mm band', () => {
    const b = fixtureJ1();
    b.layers.splice(1, 0, { ...b.layers[1], id: 'thin', to: 0.32 });
    const { svg } = renderPage({ borehole: b, onselectlayer: () => {} });
    const band = body(svg).querySelector('rect.ui[data-layer-id="thin"]');
    expect(num(band, 'height')).toBe(0.6);
  });
});
