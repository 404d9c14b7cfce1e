// Crowded boreholes on every page: samples at the page foot, thin layers above
// the end, stacked samples and water levels at the top. Each symbol whole on
// its page beside its own label, each description shown or cut with "…" at
// the body's bottom, no base label below the end, water tips at their depth.
import { describe, expect, test } from 'vitest';
import type { Borehole } from '../../../records/records';
import { defaultOptions } from '../../options';
import { collectLegendItems } from '../../lithology/lithology';
import { approxTextWidth, layoutLog } from '../../geometry';
import { pageContext } from '../context';
import { drawBody } from './body';
import { TRIANGLE_H } from './symbols';
import type { Shape } from '../shapes';
import { fixtureCrowdedSamples, fixturePageFoot, fixtureSite, fixtureThinLayers } from '../../testing/fixtures';

type Text = Extract<Shape, { t: 'text' }>;
const CAP = 0.75;
const DESCENT = 0.25;

/** The vertical extent of a symbol of the samples column (mm). */
function symbolSpan(s: Shape): [number, number] {
  if (s.t === 'rect') return [s.y, s.y + s.h];
  if (s.t === 'path') {
    const y = Number(/^M[-\d.]+ ([-\d.]+)/.exec(s.d)![1]);
    return [y, y + 3.2];
  }
  throw new Error(`unexpected ${s.t}`);
}

function faults(b: Borehole): string[] {
  const o = defaultOptions();
  const legendItems = collectLegendItems(b, o);
  const g = layoutLog(b, o, legendItems.length);
  const out: string[] = [];
  for (const page of g.pages) {
    const ctx = pageContext({
      borehole: b, site: fixtureSite([b]), o, g, page, measure: approxTextWidth, legendItems,
      selectedLayerId: null, selectable: false, today: '2026-10-20',
    });
    const shapes = drawBody(ctx);
    const key = (k: string) => shapes.find((s) => s.k === k);
    const at = `page ${page.index + 1}`;
    // Samples: whole inside the body, the label beside its own symbol, a leader to the depth of a moved one.
    const labels: Text[] = [];
    for (const sample of b.samples) {
      const symbol = key(`sb:${sample.id}`) ?? key(`sd:${sample.id}`);
      if (!symbol) continue;
      const [top, bottom] = symbolSpan(symbol);
      if (top < g.bodyTop - 1e-6 || bottom > ctx.B + 1e-6) out.push(`${at}: ${sample.label} at ${top}–${bottom} outside the body`);
      const label = key(`sx:${sample.id}`) as Text;
      labels.push(label);
      const middle = label.y - (CAP - DESCENT) / 2 * label.size;
      if (middle < top - 1e-6 || middle > bottom + 1e-6) out.push(`${at}: label ${label.text} not beside its symbol`);
      const depthY = ctx.y(Math.max(sample.from ?? 0, ctx.C));
      if (Math.abs(top - depthY) > 0.3 && !key(`sp:${sample.id}`)) out.push(`${at}: ${sample.label} moved without a leader`);
    }
    labels.sort((a, c) => a.y - c.y);
    for (let i = 1; i < labels.length; i++) {
      if (labels[i].y - CAP * labels[i].size < labels[i - 1].y + DESCENT * labels[i - 1].size) out.push(`${at}: ${labels[i - 1].text} and ${labels[i].text} overlap`);
    }
    // Base labels: never below the end line.
    const end = key('end:line');
    for (const s of shapes) {
      if (s.t === 'text' && /^l[be]:/.test(s.k) && s.text !== '' && end && end.t === 'line' && s.y + DESCENT * s.size > end.y1 + 1e-6) {
        out.push(`${at}: base label ${s.text} below the end`);
      }
    }
    // Descriptions: each layer's text shown, unless an earlier one is cut with "…" at the body's bottom.
    let cutAtBottom = false;
    for (const layer of b.layers) {
      const lines = shapes.filter((s): s is Text => s.t === 'text' && s.k.startsWith(`dx:${layer.id}:`));
      const visible = (layer.to ?? 0) > ctx.C && shapes.some((s) => s.k === `dx:${layer.id}:0`);
      if (lines.length === 0 && !cutAtBottom && shapes.some((s) => s.k.startsWith('li:') || s.k.startsWith('dl:')) && (layer.to ?? 0) > ctx.C + 1e-9) {
        const top = b.layers.indexOf(layer) > 0 ? b.layers[b.layers.indexOf(layer) - 1].to ?? 0 : 0;
        if (top < ctx.E - 1e-9) out.push(`${at}: ${layer.id} has no description`);
      }
      const last = lines[lines.length - 1];
      if (visible && last?.text.endsWith('…')) {
        if (last.y < ctx.B - 2 * g.lineH) out.push(`${at}: ${layer.id} cut above the body's bottom`);
        cutAtBottom = true;
      }
    }
    // Water: every tip at or above its level.
    for (const level of b.water) {
      const tri = key(`wt:${level.id}`);
      if (tri?.t !== 'polygon') continue;
      const tip = Math.max(...tri.points.split(' ').map((p) => Number(p.split(',')[1])));
      if (tip > ctx.y(level.depth ?? 0) + 1e-3) out.push(`${at}: water ${level.id} tip below its level`);
      // Above the body only within the strip the body's clip keeps over the water column.
      const column = g.columns.find((c) => c.id === 'water')!;
      const corners = tri.points.split(' ').map((p) => p.split(',').map(Number));
      if (corners.some(([x, y]) => y < g.bodyTop - TRIANGLE_H - 1e-3 || (y < g.bodyTop && (x < column.x || x > column.x + column.w))))
        out.push(`${at}: water ${level.id} cut away above the body`);
    }
  }
  return out;
}

describe('crowded boreholes', () => {
  test.each([
    ['samples at the foot of page 1', fixturePageFoot],
    ['twenty 1 mm layers above the end', fixtureThinLayers],
    ['eleven samples at 2 m, water levels at 0 m', fixtureCrowdedSamples],
  ])('%s', (_name, fixture) => {
    expect(faults(fixture())).toEqual([]);
  });
});
