// The symbol and graph columns of the log body: samples, water levels, the SPT
// graph, core recovery and RQD bars, and the well installation.

import type { ColumnBox } from '../../geometry';
import { wellFillPatterns } from '../../lithology/lithology';
import type { WellFillKind } from '../../lithology/lithology';
import { plainNumber } from '../../numbers';
import type { PageContext } from '../context';
import { EPS, num0 } from '../context';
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

export function drawSamples(ctx: PageContext, box: ColumnBox, out: Shape[]): void {
  const { C, E } = ctx;
  const colours = symbolColours(ctx.bw);
  const s = box.x + 1.2;
  const items: { sample: (typeof ctx.borehole.samples)[number]; r: number; h: number; tall: number; lane: number; cluster: number }[] = [];
  for (const sample of ctx.borehole.samples) {
    const from = num0(sample.from);
    const to = num0(sample.to);
    // Touching the page counts: a sample ending exactly at the page top is a stub there.
    if (!(to >= C - EPS && from <= E + EPS)) continue;
    const r = ctx.y(Math.max(from, C));
    const h = Math.max(1.6, ctx.y(Math.min(to, E)) - r);
    items.push({ sample, r, h, tall: sample.type === 'water' ? DROP_H : h, lane: 0, cluster: 0 });
  }
  // Symbols that would cover each other stand side by side in lanes, as
  // many as leave their labels room; the rest move down below the others.
  const lanes = Math.max(1, Math.min(
    Math.floor((box.w - 1.2 - EDGE + 0.4) / LANE),
    Math.floor((box.w - 1.2 - EDGE - 1 - MIN_LABEL_ROOM) / LANE),
  ));
  const bottoms: number[] = [];
  const clusterLanes: number[] = [];
  let clusterBottom = -Infinity;
  const sorted = items.map((_, i) => i).sort((a, b) => items[a].r - items[b].r || a - b);
  for (const i of sorted) {
    const it = items[i];
    let lane = bottoms.findIndex((bottom, k) => k < lanes && bottom <= it.r + 1e-6);
    if (lane < 0 && bottoms.length < lanes) lane = bottoms.length;
    if (lane < 0) {
      lane = bottoms.indexOf(Math.min(...bottoms));
      it.r = bottoms[lane] + 0.4;
    }
    it.lane = lane;
    bottoms[lane] = it.r + it.tall;
    if (it.r >= clusterBottom - 1e-6) clusterLanes.push(0);
    it.cluster = clusterLanes.length - 1;
    clusterLanes[it.cluster] = Math.max(clusterLanes[it.cluster], lane + 1);
    clusterBottom = Math.max(clusterBottom, it.r + it.tall);
  }
  const labels: { key: string; x: number; fitted: FittedText; baseline: number }[] = [];
  for (const it of items) {
    const k = it.sample.id;
    const left = s + it.lane * LANE;
    if (it.sample.type === 'water') out.push(path(`sd:${k}`, dropPath(left + 1.4, it.r), colours.drop, INK, 0.15));
    else out.push(...sampleBar(ctx, `sb:${k}`, it.sample.type, left, it.r, it.h));
    // A label is text: smaller down to the readable least, then cut.
    const x = s + (clusterLanes[it.cluster] - 1) * LANE + 3.8;
    const fitted = fitLabel(ctx, it.sample.label ?? '', box.x + box.w - EDGE - x, ctx.fs * 0.85);
    labels.push({ key: `sx:${k}`, x, fitted, baseline: it.r + Math.min(it.h, 3) / 2 + ctx.fs * 0.35 });
  }
  // Labels that would cover each other stack below one another.
  const baselines = spreadBodyLabels(ctx, labels.map((l) => ({ baseline: l.baseline, size: l.fitted.size })));
  labels.forEach((l, i) => {
    out.push(text(l.key, l.x, baselines[i], l.fitted.size, l.fitted.text, { length: l.fitted.width }));
  });
}

/** Width of a water level triangle, and how far it reaches above its level (mm). */
const TRIANGLE_W = 3;
const TRIANGLE_H = 2.6;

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
  const labels = tests.map((e) => {
    const xx = sptX(box, max, e.v);
    const yy = ctx.y(e.d);
    out.push(circle(`td:${e.t.id}`, xx, yy, 0.6, colour));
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
      out.push(rect(`cq:${k}`, box.x + 0.8, y1 + 0.3 * (y2 - y1), L * share(run.rqd as number), 0.4 * (y2 - y1), colours.rqd));
    }
    out.push(line(`ce:${k}`, box.x, y2, box.x + box.w, y2, 0.1));
    const fitted = fitLabelNumber(ctx, plainNumber(recovery) + (showRqd ? `/${plainNumber(run.rqd)}` : ''), box.w - 0.8 - EDGE, ctx.fs * 0.75);
    labels.push({ key: `ct:${k}`, fitted, baseline: y1 + ctx.fs * 1.05 });
  }
  // Short runs stack their figures rather than draw them over each other.
  const baselines = spreadBodyLabels(ctx, labels.map((l) => ({ baseline: l.baseline, size: l.fitted.size })));
  labels.forEach((l, i) => {
    out.push(text(l.key, box.x + box.w - 0.8, baselines[i], l.fitted.size, l.fitted.text, { anchor: 'end', length: l.fitted.width }));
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

