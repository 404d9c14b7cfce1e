// Sheet geometry: paper, the vertical bands of a page, the column boxes, the
// vertical scale and the pagination of one borehole. Everything here is pure
// arithmetic over the borehole and the options; the sheet view recomputes it
// on every change.

import type { Borehole } from '../records/records';
import { boreholeDepth } from '../records/records';
import type { ColumnId, OutputOptions } from './options';
import { isColumnId } from './options';

/** One column across the page: x from the left paper edge and width, in mm. */
export interface ColumnBox {
  id: ColumnId;
  x: number;
  w: number;
}

/** One printed sheet: the depth range of its body and whether it carries the legend. */
export interface SheetPage {
  index: number;
  /** Depth (m) at the top of the body. */
  from: number;
  /** Depth (m) at the bottom of the body; on the last page usually below `total`. */
  to: number;
  /** Height of the body in mm. */
  bodyH: number;
  legend: boolean;
}

export interface SheetLayout {
  pageW: number;
  pageH: number;
  margin: number;
  innerW: number;
  headerH: number;
  colHeadH: number;
  bodyTop: number;
  legendH: number;
  footerH: number;
  /** N of the vertical scale 1 : N actually used. */
  scale: number;
  mmPerM: number;
  /** Depth drawn (m): the borehole depth, at least 1. */
  total: number;
  columns: ColumnBox[];
  pages: SheetPage[];
  /** Line pitch of description text (mm). */
  lineH: number;
}

/** Height of the column heading band (mm). */
export const COLUMN_HEADING_HEIGHT = 14;
/** Width of one legend cell (mm). */
export const LEGEND_CELL_WIDTH = 46;
/** Longest sheet a borehole may take; anything deeper is not drawn. */
export const MAX_PAGES = 200;
/** The description column never gets less room than this (mm). */
export const MIN_DESCRIPTION_WIDTH = 30;

/** Depth comparisons on the sheet tolerate this much rounding (m). */
const DEPTH_EPS = 1e-9;

/** Candidate denominators of the automatic scale, smallest first. */
export const standardScales: readonly number[] = Object.freeze([20, 25, 50, 100, 200, 250, 500, 1000, 2000, 5000]);

const tickSteps: readonly number[] = [0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100];
/** Shortest distance between two depth ticks on paper (mm). */
const MIN_TICK_SPACING = 8;

/** Paper width and height in mm after orientation. */
export function paperSize(o: Pick<OutputOptions, 'paper' | 'orientation'>): { w: number; h: number } {
  const [w, h] = o.paper === 'A3' ? [297, 420] : [210, 297];
  return o.orientation === 'portrait' ? { w, h } : { w: h, h: w };
}

/** A width setting as a usable number: a missing or broken value takes no room. */
function widthOf(width: unknown): number {
  return typeof width === 'number' && Number.isFinite(width) ? width : 0;
}

/**
 * The boxes of the shown columns, left to right from x0. Without a description
 * column the columns are scaled to fill innerW exactly; with one, the
 * description takes the rest of the width (at least 30 mm) and the others
 * shrink only when they would not leave it that much.
 *
 * Entries that are not catalogue columns, and repeats of an id already laid
 * out, are skipped: every drawer keys on the id, so each column appears once.
 */
export function layoutColumns(o: Pick<OutputOptions, 'columns'>, x0: number, innerW: number): ColumnBox[] {
  const seen = new Set<string>();
  const shown: { id: ColumnId; width: number }[] = [];
  for (const c of o.columns ?? []) {
    if (!c || !c.on || !isColumnId(c.id) || seen.has(c.id)) continue;
    seen.add(c.id);
    shown.push({ id: c.id, width: widthOf(c.width) });
  }

  let others = 0;
  for (const c of shown) if (c.id !== 'description') others += c.width;
  const room = Math.max(0, innerW);

  let factor: number;
  let descriptionW = 0;
  if (!seen.has('description')) {
    factor = others === 0 ? 1 : room / others;
  } else {
    descriptionW = Math.max(MIN_DESCRIPTION_WIDTH, room - others);
    // Narrower than the minimum description: the description takes the whole
    // width and the other columns shrink to nothing rather than to negative
    // widths, so every box stays inside the frame.
    if (descriptionW > room) descriptionW = room;
    factor = others + descriptionW > room ? (others === 0 ? 0 : (room - descriptionW) / others) : 1;
  }

  const boxes: ColumnBox[] = [];
  let x = x0;
  for (const c of shown) {
    const w = c.id === 'description' ? descriptionW : c.width * factor;
    boxes.push({ id: c.id, x, w });
    x += w;
  }
  return boxes;
}

/** The depth tick step (m): a fixed step when given, else the first step at least 8 mm long on paper. */
export function depthTickStep(mmPerM: number, fixed = 0): number {
  if (fixed > 0) return fixed;
  for (const step of tickSteps) {
    if (step * mmPerM >= MIN_TICK_SPACING - 1e-9) return step;
  }
  return tickSteps[tickSteps.length - 1];
}

/** Height of the header block (mm): three fields per row; 0 when the header is off. */
export function headerHeight(o: Pick<OutputOptions, 'header' | 'fontSize'>): number {
  if (!o.header?.show) return 0;
  let k = 0;
  for (const on of Object.values(o.header.fields ?? {})) if (on === true) k++;
  return 12 + Math.ceil(k / 3) * o.fontSize * 1.7 + 2;
}

/** Height of the legend box (mm); 0 without a legend or without entries. */
export function legendHeight(o: Pick<OutputOptions, 'legend' | 'fontSize'>, entries: number, innerW: number): number {
  if (o.legend === 'none' || !(entries > 0)) return 0;
  const perRow = Math.max(1, Math.floor(innerW / LEGEND_CELL_WIDTH));
  return 6 + Math.ceil(entries / perRow) * o.fontSize * 2.1 + 1;
}

/** The first standard scale that fits `total` metres into `room` mm; 1 : 5000 when none does. */
function automaticScale(total: number, room: number): number {
  const largest = standardScales[standardScales.length - 1];
  // Without any room nothing fits at any scale.
  if (!(room > 0)) return largest;
  const needed = (1000 * total) / room;
  for (const s of standardScales) if (s >= needed) return s;
  return largest;
}

/**
 * The pages of a borehole. `avail` is the body height of a page without the
 * legend, `withLegend` the body height of a page that carries it.
 */
function paginate(
  legend: OutputOptions['legend'],
  total: number,
  mmPerM: number,
  avail: number,
  withLegend: number,
): SheetPage[] {
  const pages: SheetPage[] = [];
  // A page whose body has no height cannot advance down the borehole: it
  // becomes one empty page, so the sheet still shows what is wrong with it
  // instead of two hundred empty pages.
  const emptyPage = (carriesLegend: boolean): SheetPage[] => [
    { index: 0, from: 0, to: 0, bodyH: 0, legend: carriesLegend },
  ];

  if (legend === 'last') {
    if (!(avail > 0)) return emptyPage(true);
    const t = Math.max(0, withLegend);
    let g = 0;
    while (pages.length < MAX_PAGES) {
      const index = pages.length;
      if (total - g <= t / mmPerM + DEPTH_EPS) {
        pages.push({ index, from: g, to: g + t / mmPerM, bodyH: t, legend: true });
        break;
      }
      pages.push({ index, from: g, to: g + avail / mmPerM, bodyH: avail, legend: false });
      g += avail / mmPerM;
    }
    return pages;
  }

  const carriesLegend = legend !== 'none';
  const n = carriesLegend ? withLegend : avail;
  if (!(n > 0)) return emptyPage(carriesLegend);
  let g = 0;
  while (pages.length < MAX_PAGES) {
    pages.push({ index: pages.length, from: g, to: g + n / mmPerM, bodyH: n, legend: carriesLegend });
    g += n / mmPerM;
    if (g >= total - DEPTH_EPS) break;
  }
  return pages;
}

/**
 * The whole sheet geometry of a borehole under the options. `legendEntries` is
 * the number of legend entries of the borehole under the same options.
 */
export function layoutLog(borehole: Borehole, o: OutputOptions, legendEntries: number): SheetLayout {
  const { w: pageW, h: pageH } = paperSize(o);
  const margin = o.margin;
  // Margins wider than half the paper leave no width rather than a negative one.
  const innerW = Math.max(0, pageW - 2 * margin);
  const headerH = headerHeight(o);
  const colHeadH = COLUMN_HEADING_HEIGHT;
  const bodyTop = margin + headerH + colHeadH;
  const legendH = legendHeight(o, legendEntries, innerW);
  const footerH = o.footer?.signatures ? 12 : 7;
  const total = Math.max(boreholeDepth(borehole), 1);
  const avail = pageH - margin - footerH - bodyTop;

  const fixed = o.scale;
  const scale =
    typeof fixed === 'number' && Number.isFinite(fixed) && fixed > 0
      ? fixed
      : automaticScale(total, o.legend === 'none' ? avail : avail - legendH);
  const mmPerM = 1000 / scale;

  return {
    pageW,
    pageH,
    margin,
    innerW,
    headerH,
    colHeadH,
    bodyTop,
    legendH,
    footerH,
    scale,
    mmPerM,
    total,
    columns: layoutColumns(o, margin, innerW),
    pages: paginate(o.legend, total, mmPerM, avail, avail - legendH),
    lineH: o.fontSize * 1.25,
  };
}

/** The y (mm) of a depth on a page; depths off the page give y outside its body. */
export function depthToY(g: Pick<SheetLayout, 'bodyTop' | 'mmPerM'>, page: Pick<SheetPage, 'from'>, depth: number): number {
  return g.bodyTop + (depth - page.from) * g.mmPerM;
}

const SURROGATE_PAIR = /[\uD800-\uDBFF][\uDC00-\uDFFF]/g;
const HIGH_SURROGATE = /[\uD800-\uDBFF]/;

/** Number of characters, a pair of surrogate code units counting as one. */
function charCount(text: string): number {
  // Nearly every sheet text lies in the basic plane: one native scan settles it.
  if (!HIGH_SURROGATE.test(text)) return text.length;
  return text.length - (text.match(SURROGATE_PAIR)?.length ?? 0);
}

/** Width estimate (mm) of a text where no canvas can measure it. */
export function approxTextWidth(text: string, size: number): number {
  return charCount(text) * size * 0.52;
}
