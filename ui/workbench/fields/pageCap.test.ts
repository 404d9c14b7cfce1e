import { describe, expect, it } from 'vitest';
import { layoutLog, MAX_PAGES } from '../../sheet/geometry';
import { defaultOptions, type OutputOptions } from '../../sheet/options';
import { collectLegendItems } from '../../sheet/lithology/lithology';
import { fixtureJ1 } from '../../sheet/testing/fixtures';
import { depthFits, sheetFits, withRecordValue } from './pageCap';

/** The deepest base of the last layer that still fits, found by halving (to 1 cm). */
function deepestFitting(o: OutputOptions): number {
  const b = fixtureJ1();
  const last = b.layers[b.layers.length - 1];
  let lo = 1;
  let hi = 1e7;
  while (hi - lo > 0.01) {
    const mid = (lo + hi) / 2;
    if (sheetFits(withRecordValue(b, last, 'to', mid), o)) lo = mid;
    else hi = mid;
  }
  return lo;
}

describe('the page cap of a typed depth', () => {
  // [legend placement, fixed scale]
  it.each<[OutputOptions['legend'], OutputOptions['scale']]>([
    ['page', 100],
    ['last', 100],
    ['none', 200],
  ])('with the legend %s at 1 : %s the deepest accepted depth takes the whole cap and no page more', (legend, scale) => {
    const o = { ...defaultOptions(), legend, scale };
    const limit = deepestFitting(o);
    const b = fixtureJ1();
    const last = b.layers[b.layers.length - 1];
    const at = (depth: number) => {
      const changed = withRecordValue(b, last, 'to', depth);
      return layoutLog(changed, o, collectLegendItems(changed, o).length).pages;
    };
    expect(at(limit).length).toBeLessThanOrEqual(MAX_PAGES);
    expect(at(limit).length).toBeGreaterThan(MAX_PAGES - 2);
    expect(depthFits(b, last, 'to', limit, o)).toBe(true);
    expect(depthFits(b, last, 'to', limit + 0.05, o)).toBe(false);
  });

  it.each<[string, (b: ReturnType<typeof fixtureJ1>) => [object, string, number | null], boolean]>([
    ['a deeper last layer within the cap', (b) => [b.layers[b.layers.length - 1], 'to', 300], true],
    ['a 400-digit base', (b) => [b.layers[0], 'to', 1e300], false],
    ['a water level far below the sheet', (b) => [b.water[0], 'depth', 1e6], false],
    ['a sample that starts deep (its start does not lengthen the sheet)', (b) => [b.samples[0], 'from', 1e6], true],
    ['a remark deep down (remarks do not lengthen it either)', (b) => [b.remarks[0] ?? b.samples[0], 'depth', 1e6], true],
    ['a cleared value', (b) => [b.layers[0], 'to', null], true],
  ])('%s', (_what, pick, accepted) => {
    const b = fixtureJ1();
    const [record, key, value] = pick(b);
    expect(depthFits(b, record, key, value, defaultOptions())).toBe(accepted);
  });

  it('a borehole already beyond the cap keeps taking edits that do not deepen it', () => {
    const b = fixtureJ1();
    b.layers[b.layers.length - 1].to = 1e6;
    expect(sheetFits(b, defaultOptions())).toBe(false);
    expect(depthFits(b, b.layers[0], 'to', 1.5, defaultOptions())).toBe(true);
  });

  it('the copy leaves the borehole itself untouched', () => {
    const b = fixtureJ1();
    const before = JSON.stringify(b);
    const copy = withRecordValue(b, b.layers[1], 'to', 99);
    expect(copy.layers[1].to).toBe(99);
    expect(JSON.stringify(b)).toBe(before);
  });
});
