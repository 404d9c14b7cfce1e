// The symbol and graph columns of the log body: samples, water levels, the SPT
// graph, core recovery and RQD bars, and the well installation.

import type { ColumnBox } from '../../geometry';
import { wellFillPatterns } from '../../lithology/lithology';
import type { WellFillKind } from '../../lithology/lithology';
import { plainNumber } from '../../numbers';
import type { PageContext } from '../context';
import { CAP, DESCENT, EPS, baselineInBody, num0 } from '../context';
import { symbolPlaces } from '../../fitting/fitting';
import type { FittedText } from '../../fitting/fitting';
import { fitLabel, fitLabelNumber, spreadBodyLabels } from '../fit';
import { hatchedRect, lithologyHatch, wellHatch } from '../hatch';
import type { Shape } from '../shapes';
import { EDGE, INK, circle, dropPath, line, path, points, rect, text } from '../shapes';

/** Colours of the symbol columns in colour and in black-and-white mode. */
export function symbolColours(bw: boolean) {
  return {
    drop: bw ? '#fff' : '#3d8bd8',
    water: bw ? INK : '#1f6fc5',
    spt: bw ? INK : '#b2342b',
    sptGrid: '#ddd',
    recovery: bw ? '#ddd' : '#cfe3c4',
    rqd: bw ? '#777' : '#4f8a3a',
  };
}

/** Width of a sample bar, and the step between bars standing side by side (mm). */
const BAR_W = 2.8;
const LANE = BAR_W + 0.4;
/** Height of a water sample's drop (mm). */
const DROP_H = 3.2;
/** Room a sample label keeps when bars stand side by side (mm). */
const MIN_LABEL_ROOM = 4;

/** The bar of a sample of this type at (x, y), h tall: solid for undisturbed, shale hatch for core, white otherwise. */
export function sampleBar(ctx: PageContext, k: string, type: string, x: number, y: number, h: number): Shape[] {
  if (type === 'core') return hatchedRect(k, x, y, BAR_W, h, lithologyHatch(ctx, 'SH'), INK, 0.2);
  return [rect(k, x, y, BAR_W, h, type === 'undisturbed' ? INK : '#fff', INK, 0.2)];
}

/** A symbol moved further than this from its depth gets a leader to it (mm). */
const MOVED = 0.3;
/** Symbols taller than this are long bars: later samples within their span stand beside them in another lane (mm). */
const LONG_BAR = 6;
/** Gap between rows of samples (mm). */
const ROW_GAP = 0.4;

/** A sample placed in the samples column: its symbol's top and where it would stand unmoved, and its lane. */
export interface SamplePlace {
  r: number;
  depthY: number;
  lane: number;
}

/** What one sample takes in the column, relative to its symbol's top r (mm): the symbol's height and the row from its label's top to the bottom of symbol and label. */
export interface SampleRoom {
  r: number;
  tall: number;
  rowFrom: number;
  rowTo: number;
}

/**
 * Places the samples of one page in the samples column so that every label
 * stands in a row of its own, beside its own symbol. In depth order each
 * sample stands at its depth or, where the row above reaches down, just
 * below it. A long bar's row is only its label's: later samples within its
 * span stand beside it in the next lane. Rows that would run past the body's
 * bottom move up, the last ending at it, so every symbol is drawn whole on
 * its page.
 */
export function placeSamples(items: readonly SampleRoom[], lanes: number, bodyTop: number, bottom: number): SamplePlace[] {
  const order = items.map((_, i) => i).sort((a, b) => items[a].r - items[b].r || a - b);
  const places: SamplePlace[] = items.map((it) => ({ r: it.r, depthY: it.r, lane: 0 }));
  const laneBottoms: number[] = [];
  let nextRow = -Infinity;
  for (const i of order) {
    const it = items[i];
    let r = Math.max(it.r, nextRow - it.rowFrom);
    // The first lane the symbol does not run into; when all are taken, the one that frees first.
    let lane = laneBottoms.findIndex((b, k) => k < lanes && b <= r + 1e-6);
    if (lane < 0 && laneBottoms.length < lanes) lane = laneBottoms.length;
    if (lane < 0) {
      lane = laneBottoms.indexOf(Math.min(...laneBottoms));
      r = laneBottoms[lane] + ROW_GAP;
    }
    laneBottoms[lane] = r + it.tall;
    places[i] = { r, depthY: it.r, lane };
    nextRow = r + it.rowTo + ROW_GAP;
  }
  // From the deepest up: no symbol past the bottom, no row over the one below.
  let limit = Infinity;
  for (let k = order.length - 1; k >= 0; k--) {
    const it = items[order[k]];
    const p = places[order[k]];
    p.r = Math.max(bodyTop, Math.min(p.r, limit - it.rowTo, bottom - Math.max(it.tall, it.rowTo)));
    limit = p.r + it.rowFrom - ROW_GAP;
  }
  return places;
}

export function drawSamples(ctx: PageContext, box: ColumnBox, out: Shape[]): void {
  const { C, E } = ctx;
  const colours = symbolColours(ctx.bw);
  const s = box.x + 1.2;
  const items: { sample: (typeof ctx.borehole.samples)[number]; r: number; h: number; tall: number }[] = [];
  for (const sample of ctx.borehole.samples) {
    const from = num0(sample.from);
    const to = num0(sample.to);
    // Touching the page counts: a sample ending exactly at the page top is a stub there.
    if (!(to >= C - EPS && from <= E + EPS)) continue;
    const r = ctx.y(Math.max(from, C));
    const h = Math.max(1.6, ctx.y(Math.min(to, E)) - r);
    items.push({ sample, r, h, tall: sample.type === 'water' ? DROP_H : h });
  }
  const lanes = Math.max(1, Math.min(
    Math.floor((box.w - 1.2 - EDGE + 0.4) / LANE),
    Math.floor((box.w - 1.2 - EDGE - 1 - MIN_LABEL_ROOM) / LANE),
  ));
  const size = ctx.fs * 0.85;
  // The label's baseline lies below the symbol's top by half its height (at most 3 mm) and a third of the font.
  const labelDrop = (h: number) => Math.min(h, 3) / 2 + ctx.fs * 0.35;
  const places = placeSamples(items.map((it) => {
    const drop = labelDrop(it.h);
    const rowTo = Math.max(drop + DESCENT * size, it.tall > LONG_BAR ? 0 : it.tall);
    return { r: it.r, tall: it.tall, rowFrom: Math.min(0, drop - CAP * size), rowTo };
  }), lanes, ctx.g.bodyTop, ctx.B);
  // Labels stand right of the lanes in use, all at one x.
  const used = places.reduce((n, p) => Math.max(n, p.lane + 1), 1);
  const x = s + (used - 1) * LANE + 3.8;
  items.forEach((it, i) => {
    const k = it.sample.id;
    const p = places[i];
    const left = s + p.lane * LANE;
    if (Math.abs(p.r - p.depthY) > MOVED) {
      // A moved symbol is tied to its depth by a leader from the column's edge.
      out.push({
        t: 'polyline', k: `sp:${k}`, points: points([[box.x + 0.1, p.depthY], [left - 0.1, p.r]]),
        fill: 'none', stroke: '#666', sw: 0.12,
      });
    }
    if (it.sample.type === 'water') out.push(path(`sd:${k}`, dropPath(left + 1.4, p.r), colours.drop, INK, 0.15));
    else out.push(...sampleBar(ctx, `sb:${k}`, it.sample.type, left, p.r, it.h));
    // A label is text: smaller down to the readable least, then cut.
    const fitted = fitLabel(ctx, it.sample.label ?? '', box.x + box.w - EDGE - x, size);
    const baseline = p.r + labelDrop(it.h);
    out.push(text(`sx:${k}`, x, baselineInBody(ctx, baseline, fitted.size), fitted.size, fitted.text, { length: fitted.width }));
  });
}

/** Width of a water level triangle, and how far it reaches above its level (mm). */
const TRIANGLE_W = 3;
export const TRIANGLE_H = 2.6;

export function drawWater(ctx: PageContext, box: ColumnBox, out: Shape[]): void {
  const { C, E } = ctx;
  const colour = symbolColours(ctx.bw).water;
  const levels = ctx.borehole.water
    .map((level) => ({ level, depth: num0(level.depth) }))
    .filter((e) => e.depth >= C - EPS && e.depth <= E + EPS);
  const ys = levels.map((e) => ctx.y(e.depth));
  // Levels at one depth (struck and standing water) stand side by side at
  // full size, in rows where the column is too narrow for all of them.
  const places = symbolPlaces(ys, box.x + box.w / 2, TRIANGLE_W, TRIANGLE_H, box.w - 1.6, ctx.g.bodyTop);
  levels.forEach(({ level }, i) => {
    const yy = ys[i];
    const { x: cx, y: tip } = places[i];
    const half = TRIANGLE_W / 2;
    out.push(line(`wl:${level.id}`, box.x + 0.8, yy, box.x + box.w - 0.8, yy, 0.25, colour));
    out.push({
      t: 'polygon', k: `wt:${level.id}`,
      points: points([[cx - half, tip - TRIANGLE_H], [cx + half, tip - TRIANGLE_H], [cx, tip]]),
      fill: level.kind === 'standing' ? colour : '#fff', stroke: colour, sw: 0.25,
    });
  });
}

/** The SPT axis maximum; a value that is not a positive number falls back to the default 50. */
export function sptMax(testsMax: unknown): number {
  return typeof testsMax === 'number' && Number.isFinite(testsMax) && testsMax > 0 ? testsMax : 50;
}

/** x of a blow count on the SPT axis of a column; counts beyond the axis sit at its ends. */
export function sptX(box: ColumnBox, max: number, n: number): number {
  return box.x + 1 + (Math.min(Math.max(n, 0), max) / max) * (box.w - 2);
}

/** Radius of an SPT dot, and of the ring a crowded one is drawn as (mm). */
const DOT_R = 0.6;
const RING_R = 0.55;

export function drawTests(ctx: PageContext, box: ColumnBox, out: Shape[]): void {
  const { C, E } = ctx;
  const max = sptMax(ctx.o.testsMax);
  const colour = symbolColours(ctx.bw).spt;
  for (const f of [0.2, 0.4, 0.6, 0.8]) {
    const xx = sptX(box, max, f * max);
    out.push(line(`tg:${f}`, xx, ctx.g.bodyTop, xx, ctx.B, 0.1, '#ddd'));
  }
  const tests = ctx.borehole.tests
    .map((t, i) => ({ t, i, d: num0(t.depth), v: num0(t.value) }))
    .filter((e) => e.d >= C - EPS && e.d <= E + EPS)
    .sort((a, b) => a.d - b.d || a.i - b.i);
  if (tests.length >= 2) {
    out.push({
      t: 'polyline', k: 'tp',
      points: points(tests.map((e) => [sptX(box, max, e.v), ctx.y(e.d)] as const)),
      fill: 'none', stroke: colour, sw: 0.25,
    });
  }
  const dots = tests.map((e) => ({ x: sptX(box, max, e.v), y: ctx.y(e.d) }));
  const labels = tests.map((e, i) => {
    const { x: xx, y: yy } = dots[i];
    // Dots that would run into each other (blow counts close at one depth)
    // are drawn as rings, which show as two even where they overlap.
    const nearest = Math.min(...dots.map((d, k) => (k === i ? Infinity : Math.hypot(d.x - xx, d.y - yy))));
    if (nearest < 2 * DOT_R + 0.2) {
      out.push(circle(`td:${e.t.id}`, xx, yy, RING_R, 'none', colour, 0.15));
    } else {
      out.push(circle(`td:${e.t.id}`, xx, yy, DOT_R, colour));
    }
    const left = e.v > 0.7 * max;
    const room = left ? xx - 1.2 - box.x - EDGE : box.x + box.w - EDGE - (xx + 1.2);
    const value = fitLabelNumber(ctx, plainNumber(e.v), room, ctx.fs * 0.75);
    const x = left ? xx - 1.2 : xx + 1.2;
    return { id: e.t.id, x, left, value, baseline: yy - 0.8, from: left ? x - value.width : x, to: left ? x : x + value.width };
  });
  // Values that would cover each other (tests at one depth) stack below one another.
  const baselines = spreadBodyLabels(ctx, labels.map((l) => ({ baseline: l.baseline, size: l.value.size, left: l.from, right: l.to })));
  labels.forEach((l, i) => {
    out.push(text(`tv:${l.id}`, l.x, baselines[i], l.value.size, l.value.text, {
      anchor: l.left ? 'end' : 'start', length: l.value.width,
    }));
  });
}

/** A percentage as a share of a bar's length, 0 to 1. */
function share(percent: number): number {
  return Math.min(Math.max(percent, 0), 100) / 100;
}

export function drawCore(ctx: PageContext, box: ColumnBox, out: Shape[]): void {
  const { C, E } = ctx;
  const colours = symbolColours(ctx.bw);
  const L = box.w - 1.6;
  const labels: { key: string; fitted: FittedText; baseline: number }[] = [];
  const rqdBars: { x: number; y: number; w: number; h: number }[] = [];
  for (const run of ctx.borehole.coreRuns) {
    const from = num0(run.from);
    const to = num0(run.to);
    if (!(to > C + EPS && from < E - EPS)) continue;
    const y1 = ctx.y(Math.max(from, C));
    const y2 = ctx.y(Math.min(to, E));
    const recovery = num0(run.recovery);
    const showRqd = ctx.o.coreShowRqd && typeof run.rqd === 'number' && Number.isFinite(run.rqd);
    const k = run.id;
    // Bars show 0 to 100 % of the column; the label keeps the value as typed.
    out.push(rect(`cr:${k}`, box.x + 0.8, y1 + 0.15, L * share(recovery), y2 - y1 - 0.3, colours.recovery));
    if (showRqd) {
      const bar = { x: box.x + 0.8, y: y1 + 0.3 * (y2 - y1), w: L * share(run.rqd as number), h: 0.4 * (y2 - y1) };
      rqdBars.push(bar);
      out.push(rect(`cq:${k}`, bar.x, bar.y, bar.w, bar.h, colours.rqd));
    }
    out.push(line(`ce:${k}`, box.x, y2, box.x + box.w, y2, 0.1));
    const fitted = fitLabelNumber(ctx, plainNumber(recovery) + (showRqd ? `/${plainNumber(run.rqd)}` : ''), box.w - 0.8 - EDGE, ctx.fs * 0.75);
    labels.push({ key: `ct:${k}`, fitted, baseline: y1 + ctx.fs * 1.05 });
  }
  // Short runs stack their figures rather than draw them over each other.
  const baselines = spreadBodyLabels(ctx, labels.map((l) => ({ baseline: l.baseline, size: l.fitted.size })));
  labels.forEach((l, i) => {
    const { size, width } = l.fitted;
    const right = box.x + box.w - 0.8;
    const top = baselines[i] - CAP * size;
    const bottom = baselines[i] + DESCENT * size;
    // A figure over a dark RQD bar stands on a white ground, so it stays readable.
    if (rqdBars.some((r) => r.x < right && r.x + r.w > right - width && r.y < bottom && r.y + r.h > top)) {
      out.push(rect(`cg:${l.key}`, right - width - 0.2, top - 0.1, width + 0.4, bottom - top + 0.2, '#fff'));
    }
    out.push(text(l.key, right, baselines[i], size, l.fitted.text, { anchor: 'end', length: width }));
  });
}

const PIPE_KINDS = new Set(['casing', 'screen']);

export function drawWell(ctx: PageContext, box: ColumnBox, out: Shape[]): void {
  const { C, E } = ctx;
  const { x, w } = box;
  const a = x + 0.1 * w;
  const s = x + 0.9 * w;
  const u = x + 0.34 * w;
  const d = x + 0.66 * w;
  const visible = ctx.borehole.well
    .map((el) => ({ el, from: num0(el.from), to: num0(el.to) }))
    .filter((e) => e.to > C + EPS && e.from < E - EPS)
    .map((e) => ({ el: e.el, y1: ctx.y(Math.max(e.from, C)), y2: ctx.y(Math.min(e.to, E)) }));

  // Fills first, so every pipe lies over them.
  for (const { el, y1, y2 } of visible) {
    if (PIPE_KINDS.has(el.kind)) continue;
    // A kind without a fill tile has nothing to fill with.
    if (!Object.prototype.hasOwnProperty.call(wellFillPatterns, el.kind)) continue;
    const hatch = wellHatch(ctx, el.kind as WellFillKind);
    out.push(...hatchedRect(`wf:${el.id}:a`, a, y1, u - a, y2 - y1, hatch));
    out.push(...hatchedRect(`wf:${el.id}:b`, d, y1, s - d, y2 - y1, hatch));
  }
  for (const { el, y1, y2 } of visible) {
    if (!PIPE_KINDS.has(el.kind)) continue;
    const screen = el.kind === 'screen';
    out.push(rect(`wp:${el.id}`, u, y1, d - u, y2 - y1, '#fff'));
    if (screen) {
      const n = Math.floor((y2 - y1) / 1.2 + 1e-9);
      for (let k = 0; k < n; k++) {
        const ys = y1 + 0.6 + k * 1.2;
        out.push(line(`ws:${el.id}:${k}`, u + 0.6, ys, d - 0.6, ys, 0.15));
      }
    }
    const dash = screen ? '0.8 0.5' : null;
    out.push(line(`wu:${el.id}`, u, y1, u, y2, 0.35, INK, dash));
    out.push(line(`wd:${el.id}`, d, y1, d, y2, 0.35, INK, dash));
  }
}

