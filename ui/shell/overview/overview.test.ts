import { describe, expect, it } from 'vitest';
import { newBorehole, newLayer, newSample, newSite, type Borehole } from '../../records/records';
import { lithologyOf } from '../../sheet/lithology/lithology';
import { copyBorehole, duplicateBorehole, filterSites, layerStrip, rowWindow, siteDepth, stripBackground } from './overview';

describe('site filter', () => {
  const sites = [
    { ...newSite('Most přes Bečvu'), code: 'J-7', locality: 'Bečva' },
    { ...newSite('Bytový dům Libeň'), code: '2026-041', locality: 'Praha 9 – Libeň' },
    { ...newSite('Jez'), code: '', locality: 'Bečva', client: 'Povodí' },
  ];
  it.each([
    ['becva  j', ['Most přes Bečvu', 'Jez']],
    ['LIBEN', ['Bytový dům Libeň']],
    ['   ', ['Most přes Bečvu', 'Bytový dům Libeň', 'Jez']],
    ['povodi becva', ['Jez']],
    ['morava', []],
  ])('%j shows %j', (filter, names) => {
    expect(filterSites(sites, filter).map((s) => s.name)).toEqual(names);
  });
});

describe('rows drawn of a long list', () => {
  // 1,000 rows of 32 px in a view of 640 px (20 rows), 10 more on each side.
  it.each([
    ['at the top', 1000, 0, { first: 0, end: 30 }],
    ['scrolled to row 100', 1000, 3200, { first: 90, end: 130 }],
    ['scrolled into a row', 1000, 3210, { first: 90, end: 131 }],
    ['at the bottom', 1000, 31360, { first: 970, end: 1000 }],
    ['a list shorter than the view', 5, 0, { first: 0, end: 5 }],
    ['scrolled past the end of a list that shrank', 5, 31360, { first: 5, end: 5 }],
    ['no rows', 0, 0, { first: 0, end: 0 }],
  ])('%s', (_, count, scrollTop, expected) => {
    expect(rowWindow(count, scrollTop, 640, 32)).toEqual(expected);
  });
});

function borehole(bases: (number | null)[], lith = 'CL'): Borehole {
  const b = newBorehole('J-1');
  b.layers = bases.map((to) => ({ ...newLayer(), to, lithology: lith }));
  return b;
}

describe('layer strip', () => {
  it('scales the layers to the borehole depth, leaving the rest empty', () => {
    const b = borehole([2, 5]);
    b.samples = [{ ...newSample(), from: 9, to: 10 }];
    expect(layerStrip(b).map((s) => s.width)).toEqual([20, 30]);
    expect(layerStrip(b)[0].color).toBe(lithologyOf('CL').color);
  });

  it.each([
    // An empty base takes no width and does not move the running top.
    [[2, null, 4], [50, 0, 50]],
    // A base above the running top gives no width but moves the top.
    [[3, 1, 4], [75, 0, 75]],
    [[], []],
  ])('bases %j give widths %j', (bases, widths) => {
    expect(layerStrip(borehole(bases)).map((s) => s.width)).toEqual(widths);
  });

  it('a borehole of depth 0 divides by 1', () => {
    expect(layerStrip(borehole([0, 0])).map((s) => s.width)).toEqual([0, 0]);
  });

  it('site depth is the deepest borehole, 0 without boreholes', () => {
    const site = newSite('A');
    expect(siteDepth(site)).toBe(0);
    site.boreholes = [borehole([2, 5]), borehole([7.5])];
    expect(siteDepth(site)).toBe(7.5);
  });
});

describe('strip background', () => {
  it.each([
    [[], 'none'],
    // Bands side by side, the rest of the strip clear.
    [
      [{ width: 20, color: '#b9cf9b' }, { width: 30, color: '#8a6a4a' }],
      'linear-gradient(to right, #b9cf9b 0% 20%, #8a6a4a 20% 50%, transparent 50%)',
    ],
    // A layer without width takes none; widths are kept to four decimals.
    [
      [{ width: 100 / 3, color: '#c8c8c8' }, { width: 0, color: '#a07850' }, { width: 200 / 3, color: '#b9cf9b' }],
      'linear-gradient(to right, #c8c8c8 0% 33.3333%, #a07850 33.3333% 33.3333%, #b9cf9b 33.3333% 100%, transparent 100%)',
    ],
  ])('segments %j draw as %s', (segments, background) => {
    expect(stripBackground(segments)).toBe(background);
  });
});

describe('duplicate', () => {
  it('appends a detached copy with new ids everywhere', () => {
    const site = newSite('A');
    const source = borehole([1, 2]);
    source.samples = [newSample()];
    source.remarks = [{ id: 'r', depth: 1, text: 'x' }];
    site.boreholes = [source, borehole([3])];
    const before = JSON.stringify(source);
    const copy = duplicateBorehole(site, source);

    expect(site.boreholes.map((b) => b.name)).toEqual(['J-1', 'J-1', 'J-1 (kopie)']);
    expect(site.boreholes[2]).toBe(copy);
    expect(copy.id).not.toBe(source.id);
    const ids = (b: Borehole) =>
      [b.layers, b.samples, b.water, b.tests, b.coreRuns, b.well, b.remarks].flat().map((r) => r.id);
    expect(ids(copy)).toHaveLength(4);
    for (const id of ids(copy)) expect(ids(source)).not.toContain(id);
    expect(copy.layers.map((l) => l.to)).toEqual([1, 2]);

    copy.layers[0].description = 'changed';
    expect(JSON.stringify(source)).toBe(before);
  });

  it('copies a borehole that lacks some lists without failing', () => {
    const partial = { ...newBorehole('X') } as Partial<Borehole>;
    delete partial.remarks;
    expect(copyBorehole(partial as Borehole).name).toBe('X (kopie)');
  });
});
