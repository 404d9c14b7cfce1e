// One page's complete drawing as plain data: every section's shape list and
// the page's definitions. Drawn by a plain function so the sheets view can
// draw a page when it chooses (once per frame, only the pages in view) and
// the page renderer only turns the lists into elements.

import type { SvgNode } from '../lithology/lithology';
import { pageContext, type PageContext, type PageInput } from './context';
import { bodyParts, partUnchanged } from './sections/body';
import { drawHeader } from './sections/header';
import { drawFooter, drawFrame, drawHeadings, drawLegend } from './sections/frame';
import { pageFontFamily, patternDefs } from './defs';
import { ShapeMemo, r3 } from './shapes';
import { withTextLengths } from './lengths';
import type { Shape } from './shapes';
import { TRIANGLE_H } from './sections/symbols';
import type { SheetLayout } from '../geometry';

export interface ClipRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

function sameRect(a: ClipRect | null, b: ClipRect | null): boolean {
  if (a === null || b === null) return a === b;
  return a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h;
}

function waterClip(g: SheetLayout): ClipRect | null {
  const water = g.columns.find((c) => c.id === 'water');
  return water ? { x: r3(water.x), y: r3(g.bodyTop - TRIANGLE_H), w: r3(water.w), h: TRIANGLE_H } : null;
}

export interface PageDrawing {
  prefix: string;
  pageW: number;
  pageH: number;
  fontSize: number;
  fontFamily: string;
  /** The body's clip rectangle (mm). */
  clip: ClipRect;
  /**
   * The strip just above the body in the water column, also inside the
   * body's clip: a level at the body's top stands there, its tip on the
   * level, instead of being cut away.
   */
  waterClip: ClipRect | null;
  defs: SvgNode[];
  header: Shape[];
  headings: Shape[];
  /** The log body part by part (see bodyParts), each with its own shape list. */
  body: BodyPartDrawing[];
  frame: Shape[];
  legend: Shape[];
  footer: Shape[];
}

/** One part of a page's log body: a part that did not change keeps this object. */
export interface BodyPartDrawing {
  id: string;
  shapes: Shape[];
}

const SECTIONS = ['header', 'headings', 'body', 'frame', 'legend', 'footer'] as const;

/**
 * What one page keeps between its drawings: the shapes of each section and
 * the last drawing, so that an unchanged shape, list or page is handed on as
 * the same object and its elements are left alone.
 */
export class PageMemo {
  readonly header = new ShapeMemo();
  readonly headings = new ShapeMemo();
  /** Each part of the body as last drawn (see bodyParts), with a memo of its own. */
  bodyParts = new Map<string, { memo: ShapeMemo; part: BodyPartDrawing }>();
  readonly frame = new ShapeMemo();
  readonly legend = new ShapeMemo();
  readonly footer = new ShapeMemo();
  last: PageDrawing | null = null;
}

function sameDrawing(a: PageDrawing, b: PageDrawing): boolean {
  if (a.prefix !== b.prefix || a.pageW !== b.pageW || a.pageH !== b.pageH) return false;
  if (a.fontSize !== b.fontSize || a.fontFamily !== b.fontFamily || a.defs !== b.defs) return false;
  if (!sameRect(a.clip, b.clip) || !sameRect(a.waterClip, b.waterClip)) return false;
  return SECTIONS.every((s) => a[s] === b[s]);
}

/**
 * The page's log body. Each part is drawn and kept apart, so that when the
 * caller knows which layer fields alone changed (`fields`), the parts that
 * do not show them are handed on as they were, without drawing or comparing
 * them again; the renderer, too, leaves an unchanged part alone. With
 * `fields` null every part is drawn. An unchanged body is the same list.
 */
function drawBodyParts(ctx: PageContext, memo: PageMemo, fields: ReadonlySet<string> | null): BodyPartDrawing[] {
  const kept = new Map<string, { memo: ShapeMemo; part: BodyPartDrawing }>();
  const body: BodyPartDrawing[] = [];
  for (const part of bodyParts(ctx)) {
    let entry = memo.bodyParts.get(part.id);
    if (!entry || fields === null || !partUnchanged(part, fields)) {
      const raw: Shape[] = [];
      part.draw(raw);
      entry ??= { memo: new ShapeMemo(), part: { id: part.id, shapes: [] } };
      const shapes = entry.memo.stable(withTextLengths(ctx, raw));
      if (shapes !== entry.part.shapes) entry.part = { id: part.id, shapes };
    }
    kept.set(part.id, entry);
    body.push(entry.part);
  }
  memo.bodyParts = kept;
  const last = memo.last?.body;
  if (last && last.length === body.length && last.every((p, i) => p === body[i])) return last;
  return body;
}

/**
 * Draws one page; returns the memo's last drawing when nothing on the page
 * changed. With `bodyOnly` (the caller knows that only layer content moved:
 * no base, lithology, option or header value) only the log body is drawn
 * again and the other sections are kept; `fields`, when known, names the
 * layer fields that changed (see drawBodyParts).
 */
export function drawPage(input: PageInput, memo: PageMemo, bodyOnly = false, fields: ReadonlySet<string> | null = null): PageDrawing {
  const ctx = pageContext(input);
  if (bodyOnly && memo.last) {
    const body = drawBodyParts(ctx, memo, fields);
    if (body === memo.last.body) return memo.last;
    memo.last = { ...memo.last, body };
    return memo.last;
  }
  const { g, page, o } = input;
  const next: PageDrawing = {
    prefix: ctx.prefix,
    pageW: g.pageW,
    pageH: g.pageH,
    fontSize: o.fontSize,
    fontFamily: pageFontFamily(o.fontFamily),
    clip: { x: r3(g.margin), y: r3(g.bodyTop), w: r3(g.innerW), h: r3(page.bodyH) },
    waterClip: waterClip(g),
    defs: patternDefs(ctx.prefix),
    header: memo.header.stable(withTextLengths(ctx, drawHeader(ctx))),
    headings: memo.headings.stable(withTextLengths(ctx, drawHeadings(ctx))),
    body: drawBodyParts(ctx, memo, null),
    frame: memo.frame.stable(drawFrame(ctx)),
    legend: memo.legend.stable(withTextLengths(ctx, drawLegend(ctx))),
    footer: memo.footer.stable(withTextLengths(ctx, drawFooter(ctx))),
  };
  if (memo.last && sameDrawing(memo.last, next)) return memo.last;
  memo.last = next;
  return next;
}
