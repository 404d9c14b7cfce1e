// The values every drawer of one page derives from the page's inputs: font
// size, colour mode, the page's depth range and the depth-to-y mapping.

import type { Borehole, Layer, Site } from '../../records/records';
import type { LegendItem } from '../lithology/lithology';
import type { OutputOptions } from '../options';
import type { ColumnBox, SheetLayout, SheetPage } from '../geometry';
import { depthToY } from '../geometry';
import type { Measure } from '../fitting/measure';
import type { LogTexts } from '../texts';
import { sheetTexts } from '../texts';
import { sheetNumber } from '../numbers';

/** Depth comparisons on the sheet tolerate this much rounding (m). */
export const EPS = 1e-9;

/** What the page component hands to its drawers. */
export interface PageInput {
  borehole: Borehole;
  site: Site;
  o: OutputOptions;
  g: SheetLayout;
  page: SheetPage;
  measure: Measure;
  legendItems: LegendItem[];
  selectedLayerId: string | null;
  /** The selection overlay is drawn only when layer clicks are handled. */
  selectable: boolean;
  /** Today's date as ISO text, fixed when the page is first drawn. */
  today: string;
}

/** A layer of the page with its top and base (null depths count as 0). */
export interface PageLayer {
  layer: Layer;
  index: number;
  top: number;
  base: number;
  y1: number;
  y2: number;
}

export interface PageContext extends PageInput {
  fs: number;
  bw: boolean;
  lang: string;
  texts: Readonly<LogTexts>;
  /** Page top and page end (m): nothing below the borehole depth is drawn. */
  C: number;
  E: number;
  /** Body bottom (mm). */
  B: number;
  /** Page prefix of every identifier: "pg" and the page index. */
  prefix: string;
  y: (depth: number) => number;
  num: (value: number | null | undefined, decimals?: number) => string;
  column: (id: string) => ColumnBox | undefined;
}

export function num0(v: number | null | undefined): number {
  return typeof v === 'number' && Number.isFinite(v) ? v : 0;
}

export function pageContext(input: PageInput): PageContext {
  const { o, g, page } = input;
  const lang = o.lang;
  const C = page.from;
  const E = Math.min(page.to, g.total);
  const columns = g.columns;
  return {
    ...input,
    fs: o.fontSize,
    bw: o.colorMode === 'bw',
    lang,
    texts: sheetTexts(lang),
    C,
    E,
    B: g.bodyTop + page.bodyH,
    prefix: `pg${page.index}`,
    y: (depth) => depthToY(g, page, depth),
    num: (value, decimals = 2) => sheetNumber(value, lang, decimals),
    column: (id) => columns.find((c) => c.id === id),
  };
}

/** The layers that reach into the page (base below its top, top above its end), in list order. */
export function pageLayers(ctx: PageContext): PageLayer[] {
  const { C, E } = ctx;
  const layers = ctx.borehole.layers;
  const out: PageLayer[] = [];
  let top = 0;
  for (let i = 0; i < layers.length; i++) {
    const layer = layers[i];
    const base = num0(layer.to);
    if (base > C + EPS && top < E - EPS) {
      out.push({ layer, index: i, top, base, y1: ctx.y(Math.max(top, C)), y2: ctx.y(Math.min(base, E)) });
    }
    top = base;
  }
  return out;
}

/** The depth ticks of the page: multiples of the tick step from its top to its end. */
export function depthTicks(ctx: PageContext, step: number): number[] {
  const ticks: number[] = [];
  if (!(step > 0) || !Number.isFinite(step)) return ticks;
  const first = Math.ceil(ctx.C / step - EPS);
  // A fixed step far too small for the page would make millions of ticks.
  for (let k = first; ticks.length < 5000; k++) {
    const t = Math.round(k * step * 1000) / 1000;
    if (t > ctx.E + EPS) break;
    ticks.push(t);
  }
  return ticks;
}

/** Share of the font size that capitals take above the baseline. */
export const CAP = 0.75;
/** Share of the font size that descenders take below the baseline. */
export const DESCENT = 0.25;

/**
 * The baseline of a one-line label of the log body, moved just inside the
 * body where the body's clip would cut the label: its capitals stay below the
 * body's top and its descenders above its bottom.
 */
export function baselineInBody(ctx: PageContext, baseline: number, size: number): number {
  return Math.min(Math.max(baseline, ctx.g.bodyTop + CAP * size), ctx.B - DESCENT * size);
}
