// The log body of one page: grid, layer boundaries, the column drawers in
// column order, the selection overlay and the end mark. Everything returned
// here sits inside the page's body clip group.

import { LEADER_INDENT } from '../../fitting/fitting';
import { depthTickStep } from '../../geometry';
import type { ColumnBox } from '../../geometry';
import type { PageContext, PageLayer } from '../context';
import { CAP, DESCENT, EPS, baselineInBody, depthTicks, num0, pageLayers } from '../context';
import type { TextBand } from '../../fitting/fitting';
import { fitInterval, fitNumberText, layoutBlocks } from '../fit';
import { thinLabels } from '../../fitting/fitting';
import type { Shape } from '../shapes';
import { EDGE, INK, line, points, r3, rect, text } from '../shapes';
import { hatchedRect, lithologyHatch } from '../hatch';
import { drawCore, drawSamples, drawTests, drawWater, drawWell } from './symbols';

const SCALE_COLUMNS = new Set(['depth', 'elevation']);
const GRAPHIC_COLUMNS = new Set(['layerBase', 'lithology', 'classification', 'description', 'consistency', 'weathering']);

export function drawBody(ctx: PageContext): Shape[] {
  const out: Shape[] = [];
  for (const part of bodyParts(ctx)) part.draw(out);
  return out;
}

/** The layer fields whose text a column shows: only that column changes when one of them does. */
const LAYER_TEXT_COLUMNS = new Set(['classification', 'consistency', 'weathering', 'description', 'stratigraphy']);

/** Whether a part drawn before still holds when only these layer fields changed. */
export function partUnchanged(part: BodyPart, fields: ReadonlySet<string>): boolean {
  for (const field of fields) if (!LAYER_TEXT_COLUMNS.has(field) || field === part.field) return false;
  return true;
}

/**
 * One part of the log body, drawn by one call, in drawing order. `field` is
 * the one layer field the part shows, for the parts that show one: when only
 * such fields of layers changed, the other parts are drawn as before.
 */
export interface BodyPart {
  id: string;
  field: string | null;
  draw: (out: Shape[]) => void;
}

export function bodyParts(ctx: PageContext): BodyPart[] {
  const parts: BodyPart[] = [];
  const layers = pageLayers(ctx);
  const step = depthTickStep(ctx.g.mmPerM, ctx.o.depthTicks);
  const ticks = depthTicks(ctx, step);

  const endMark = placeEndMark(ctx);
  // The text of the column that holds the end mark's words runs on past them, down to the body's bottom.
  const bandOf = (box: ColumnBox) => (endMark && endMark.column === box ? { top: endMark.top, bottom: endMark.bottom } : null);
  const endY = endMark ? endMark.y : Infinity;

  if (ctx.o.gridLines) parts.push({ id: 'grid', field: null, draw: (out) => drawGrid(ctx, ticks, out) });
  parts.push({ id: 'boundaries', field: null, draw: (out) => drawBoundaries(ctx, out) });
  ctx.g.columns.forEach((box, index) => {
    const draw = columnDrawer(ctx, box, layers, ticks, step, bandOf, endY);
    if (draw) parts.push({ id: `${index}:${box.id}`, field: LAYER_TEXT_COLUMNS.has(box.id) ? box.id : null, draw });
  });
  if (ctx.selectable) parts.push({ id: 'overlay', field: null, draw: (out) => drawOverlay(ctx, layers, out) });
  if (endMark) parts.push({ id: 'end', field: null, draw: (out) => drawEndMark(ctx, endMark, out) });
  return parts;
}

function columnDrawer(ctx: PageContext, box: ColumnBox, layers: PageLayer[], ticks: number[], step: number,
  bandOf: (box: ColumnBox) => TextBand | null, endY: number): ((out: Shape[]) => void) | null {
  switch (box.id) {
    case 'depth': return (out) => drawDepth(ctx, box, ticks, step, out);
    case 'elevation': return (out) => drawElevation(ctx, box, ticks, out);
    case 'layerBase': return (out) => drawLayerBase(ctx, box, endY, out);
    case 'lithology': return (out) => drawLithology(ctx, box, layers, out);
    case 'classification': return (out) => drawIntervalTexts(ctx, box, layers, 'classification', ctx.fs, out);
    case 'consistency': return (out) => drawIntervalTexts(ctx, box, layers, 'consistency', ctx.fs * 0.9, out);
    case 'weathering': return (out) => drawIntervalTexts(ctx, box, layers, 'weathering', ctx.fs, out);
    case 'description': return (out) => drawDescription(ctx, box, layers, bandOf(box), out);
    case 'stratigraphy': return (out) => drawStratigraphy(ctx, box, out);
    case 'remarks': return (out) => drawRemarks(ctx, box, bandOf(box), out);
    case 'samples': return (out) => drawSamples(ctx, box, out);
    case 'water': return (out) => drawWater(ctx, box, out);
    case 'tests': return (out) => drawTests(ctx, box, out);
    case 'core': return (out) => drawCore(ctx, box, out);
    case 'well': return (out) => drawWell(ctx, box, out);
  }
  return null;
}

function tickLabelOffset(ctx: PageContext, t: number): number {
  // A tick at the very top of the body has its label below the line.
  return t - ctx.C < 0.3 / ctx.g.mmPerM ? ctx.fs * 1.05 : ctx.fs * 0.35;
}

function drawGrid(ctx: PageContext, ticks: number[], out: Shape[]): void {
  const { margin, innerW } = ctx.g;
  for (const t of ticks) out.push(line(`grid:${t}`, margin, ctx.y(t), margin + innerW, ctx.y(t), 0.1, '#ccc'));
}

/** Layer bases strictly inside the page; the page top and end are never boundaries. */
function innerBoundaries(ctx: PageContext): { id: string; b: number }[] {
  const out: { id: string; b: number }[] = [];
  for (const layer of ctx.borehole.layers) {
    const b = num0(layer.to);
    if (b > ctx.C + EPS && b < ctx.E - EPS) out.push({ id: layer.id, b });
  }
  return out;
}

function drawBoundaries(ctx: PageContext, out: Shape[]): void {
  const mode = ctx.o.boundaryLines;
  if (mode !== 'full' && mode !== 'graphic') return;
  const boxes = ctx.g.columns.filter((c) => (mode === 'full' ? !SCALE_COLUMNS.has(c.id) : GRAPHIC_COLUMNS.has(c.id)));
  for (const { id, b } of innerBoundaries(ctx)) {
    const yb = ctx.y(b);
    for (const c of boxes) out.push(line(`bd:${id}:${c.id}`, c.x, yb, c.x + c.w, yb, 0.2));
  }
}

function drawDepth(ctx: PageContext, box: ColumnBox, ticks: number[], step: number, out: Shape[]): void {
  const { x, w } = box;
  const decimals = step < 1 ? 1 : 0;
  for (const t of ticks) {
    const yt = ctx.y(t);
    out.push(line(`dt:${t}`, x + w - 1.6, yt, x + w, yt, 0.15));
    const label = fitNumberText(ctx, ctx.num(t, decimals), w - 2.2 - EDGE, ctx.fs);
    const baseline = baselineInBody(ctx, yt + tickLabelOffset(ctx, t), label.size);
    out.push(text(`dl:${t}`, x + w - 2.2, baseline, label.size, label.text, { anchor: 'end', length: label.width }));
  }
}

function drawElevation(ctx: PageContext, box: ColumnBox, ticks: number[], out: Shape[]): void {
  const elevation = ctx.borehole.elevation;
  if (typeof elevation !== 'number' || !Number.isFinite(elevation)) return;
  const { x, w } = box;
  for (const t of ticks) {
    const yt = ctx.y(t);
    out.push(line(`et:${t}`, x, yt, x + 1.2, yt, 0.15));
    // Clear of the tick on the column's left edge.
    const label = fitNumberText(ctx, ctx.num(elevation - t), w - 1 - 1.2 - EDGE, ctx.fs * 0.9);
    const baseline = baselineInBody(ctx, yt + tickLabelOffset(ctx, t), label.size);
    out.push(text(`el:${t}`, x + w - 1, baseline, label.size, label.text, { anchor: 'end', length: label.width }));
  }
}

function drawLayerBase(ctx: PageContext, box: ColumnBox, endY: number, out: Shape[]): void {
  const xr = box.x + box.w - 0.8;
  const elevation = ctx.borehole.elevation;
  const withElevation = ctx.o.boundaryElevation && typeof elevation === 'number' && Number.isFinite(elevation);
  const room = box.w - 0.8 - EDGE;
  // Each boundary's labels, its depth above the line and its elevation below
  // it, stand together as one unit beside their line.
  const units = innerBoundaries(ctx).map(({ id, b }) => {
    const yb = ctx.y(b);
    const depth = fitNumberText(ctx, ctx.o.boundaryDepth ? ctx.num(b) : '', room, ctx.fs * 0.95, 'bold');
    const level = withElevation ? fitNumberText(ctx, `(${ctx.num((elevation as number) - b)})`, room, ctx.fs * 0.8) : null;
    const depthBaseline = yb - 0.7;
    const levelBaseline = yb + ctx.fs * 0.95;
    const top = depth.text !== '' ? depthBaseline - CAP * depth.size : levelBaseline - CAP * (level?.size ?? 0);
    const bottom = level ? levelBaseline + DESCENT * level.size : depthBaseline + DESCENT * depth.size;
    return { id, depth, level, depthBaseline, levelBaseline, top, height: bottom - top };
  });
  // Close boundaries stack their units; where a run is too dense for each to
  // stand beside its own line, or would reach below the borehole's end, it
  // thins out to the labels that can.
  const shown = units.filter((u) => u.depth.text !== '' || u.level);
  const reach = Math.max(0, ...shown.map((u) => u.height)) + 0.3;
  const tops = thinLabels(shown, ctx.g.bodyTop, Math.min(ctx.B, endY), reach);
  // An empty depth text stays at its line, taking no room.
  for (const u of units) {
    if (u.depth.text === '') out.push(text(`lb:${u.id}`, xr, baselineInBody(ctx, u.depthBaseline, u.depth.size), u.depth.size, '', { anchor: 'end', bold: true, length: 0 }));
  }
  shown.forEach((u, i) => {
    const t = tops[i];
    if (t === null) return;
    const shift = t - u.top;
    if (u.depth.text !== '') {
      const { text: tx, size, width } = u.depth;
      out.push(text(`lb:${u.id}`, xr, u.depthBaseline + shift, size, tx, { anchor: 'end', bold: true, length: width }));
    }
    if (u.level) {
      const { text: tx, size, width } = u.level;
      out.push(text(`le:${u.id}`, xr, u.levelBaseline + shift, size, tx, { anchor: 'end', fill: '#444', length: width }));
    }
  });
}

function drawLithology(ctx: PageContext, box: ColumnBox, layers: PageLayer[], out: Shape[]): void {
  for (const l of layers) {
    out.push(...hatchedRect(`li:${l.layer.id}`, box.x, l.y1, box.w, l.y2 - l.y1, lithologyHatch(ctx, l.layer.lithology), INK, 0.2));
  }
}

type IntervalField = 'classification' | 'consistency' | 'weathering';

function drawIntervalTexts(ctx: PageContext, box: ColumnBox, layers: PageLayer[], field: IntervalField,
  size: number, out: Shape[]): void {
  for (const l of layers) {
    const lines = fitInterval(ctx, String(l.layer[field] ?? ''), box, l.y1, l.y2, size);
    for (let i = 0; i < lines.length; i++) {
      const ln = lines[i];
      out.push(text(`${field}:${l.layer.id}:${i}`, ln.x, ln.y, size, ln.text, { anchor: 'middle', length: ln.width }));
    }
  }
}

function drawStratigraphy(ctx: PageContext, box: ColumnBox, out: Shape[]): void {
  const { C, E } = ctx;
  const layers = ctx.borehole.layers;
  const size = ctx.fs * 0.9;
  let i = 0;
  let top = 0;
  while (i < layers.length) {
    const first = layers[i];
    const label = first.stratigraphy ?? '';
    let base = num0(first.to);
    let j = i + 1;
    while (j < layers.length && (layers[j].stratigraphy ?? '') === label) {
      base = num0(layers[j].to);
      j++;
    }
    if (base > C + EPS && top < E - EPS) {
      const y1 = ctx.y(Math.max(top, C));
      const y2 = ctx.y(Math.min(base, E));
      out.push(line(`sl:${first.id}`, box.x, y2, box.x + box.w, y2, 0.25));
      const lines = fitInterval(ctx, label, box, y1, y2, size, 'italic');
      for (let k = 0; k < lines.length; k++) {
        const ln = lines[k];
        out.push(text(`st:${first.id}:${k}`, ln.x, ln.y, size, ln.text, { anchor: 'middle', italic: true, length: ln.width }));
      }
    }
    top = base;
    i = j;
  }
}

function drawDescription(ctx: PageContext, box: ColumnBox, layers: PageLayer[], band: TextBand | null, out: Shape[]): void {
  const prefix = `(${ctx.texts.continued}) `;
  const blocks = layers.map((l) => ({
    key: l.layer.id,
    top: l.y1,
    bottom: l.y2,
    text: (l.top < ctx.C - EPS ? prefix : '') + (l.layer.description ?? ''),
  }));
  const pitch = ctx.g.lineH;
  const laid = layoutBlocks(ctx, blocks, box.x, box.w, ctx.fs, pitch, ctx.o.descriptionLeaders, ctx.B, LEADER_INDENT, band);
  const { x, w } = box;
  for (const b of laid) {
    if (b.overflows && b.lines.length > 0) {
      out.push(rect(`dm:${b.key}`, x + 0.3, b.y - 0.3, w - 0.6, b.end - b.y + 0.5, '#fff'));
    }
    if (b.leader) {
      const { x1, y1, x2, y2 } = b.leader;
      out.push({
        t: 'polyline', k: `dp:${b.key}`, points: points([[x1, y1], [x2, y2]]),
        fill: 'none', stroke: '#666', sw: 0.12,
      });
    }
    const tx = x + 0.8 + (b.leader ? LEADER_INDENT : 0);
    for (let i = 0; i < b.lines.length; i++) {
      out.push(text(`dx:${b.key}:${i}`, tx, b.tops[i] + 0.82 * ctx.fs, ctx.fs, b.lines[i], { length: b.widths[i] }));
    }
  }
}

function drawRemarks(ctx: PageContext, box: ColumnBox, band: TextBand | null, out: Shape[]): void {
  const { C, E } = ctx;
  const remarks = ctx.borehole.remarks
    .map((rm, i) => ({ rm, i, d: num0(rm.depth) }))
    .filter((e) => e.d >= C - EPS && e.d <= E + EPS)
    .sort((a, b) => a.d - b.d || a.i - b.i);
  const size = ctx.fs * 0.9;
  const pitch = ctx.g.lineH * 0.9;
  const blocks = remarks.map(({ rm, d }) => ({
    key: rm.id,
    top: ctx.y(d),
    bottom: ctx.B,
    text: `${ctx.num(d)}: ${rm.text ?? ''}`,
  }));
  const laid = layoutBlocks(ctx, blocks, box.x, box.w, size, pitch, true, ctx.B, 0, band);
  for (const b of laid) {
    if (b.overflows && b.lines.length > 0) {
      out.push(rect(`rm:${b.key}`, box.x + 0.3, b.y - 0.3, box.w - 0.6, b.end - b.y + 0.5, '#fff'));
    }
    for (let i = 0; i < b.lines.length; i++) {
      out.push(text(`rx:${b.key}:${i}`, box.x + 0.8, b.tops[i] + 0.82 * size, size, b.lines[i], { length: b.widths[i] }));
    }
  }
}

function drawOverlay(ctx: PageContext, layers: PageLayer[], out: Shape[]): void {
  const { margin, innerW } = ctx.g;
  for (const l of layers) {
    const selected = l.layer.id === ctx.selectedLayerId;
    out.push({
      t: 'hit', k: `ov:${l.layer.id}`,
      x: r3(margin), y: r3(l.y1), w: r3(innerW), h: r3(Math.max(l.y2 - l.y1, 0.6)),
      fill: selected ? 'rgba(0,120,212,0.07)' : 'transparent',
      stroke: selected ? '#0078d4' : 'none',
      layerId: l.layer.id,
    });
  }
}

/** Where the end mark's words go on a page, and the room they take in their column. */
interface EndMark {
  /** y of the end line (mm). */
  y: number;
  column: ColumnBox | null;
  x: number;
  baseline: number;
  text: string;
  size: number;
  width: number;
  /** The band the line and the words take in their column, top and bottom (mm). */
  top: number;
  bottom: number;
}

/**
 * The end mark of a page that holds the borehole's end: every page whose
 * depth range reaches the end, so also the legend-only page that starts
 * right there. Its words stand below the line, in the description column (or
 * the last column), unless that would take them past the body's bottom, where
 * the clip would cut them: then they stand above the line.
 */
function placeEndMark(ctx: PageContext): EndMark | null {
  const { g, page, fs } = ctx;
  const total = g.total;
  if (!(total <= page.to + EPS && total >= ctx.C - EPS)) return null;
  const y = ctx.y(total);
  const column = ctx.column('description') ?? g.columns[g.columns.length - 1] ?? null;
  const x = column ? column.x + 1 : g.margin + 1;
  const room = column ? column.w - 2 : g.innerW - 2;
  const words = ctx.lang === 'cs' ? 'Konec vrtu' : 'End of borehole';
  const fitted = fitNumberText(ctx, `${words} ${ctx.num(total)} m`, room, fs, 'bold');
  const below = y + fs * 1.3;
  if (below + DESCENT * fitted.size <= ctx.B + EPS) {
    return {
      y, column, x, baseline: below, text: fitted.text, size: fitted.size, width: fitted.width,
      top: y - 0.3, bottom: below + DESCENT * fitted.size + 0.3,
    };
  }
  const above = y - 0.25 - 0.3 - DESCENT * fitted.size;
  return {
    y, column, x, baseline: above, text: fitted.text, size: fitted.size, width: fitted.width,
    top: above - CAP * fitted.size - 0.3, bottom: y + 0.3,
  };
}

function drawEndMark(ctx: PageContext, mark: EndMark, out: Shape[]): void {
  const { g } = ctx;
  out.push(line('end:line', g.margin, mark.y, g.margin + g.innerW, mark.y, 0.5));
  out.push(text('end:text', mark.x, mark.baseline, mark.size, mark.text, { bold: true, length: mark.width }));
}
