// What the page drawers return: flat lists of plain shape records, one per SVG
// element, in drawing order. The page component renders them with one keyed
// each block per section, so a shape that did not change keeps its element.

export const INK = '#111';

/** Room a text keeps from the column or cell edge it faces (mm). */
export const EDGE = 0.3;

export type Anchor = 'start' | 'middle' | 'end';

export interface LineShape {
  t: 'line'; k: string;
  x1: number; y1: number; x2: number; y2: number;
  stroke: string; sw: number; dash: string | null;
}
export interface RectShape {
  t: 'rect'; k: string;
  x: number; y: number; w: number; h: number;
  fill: string; stroke: string | null; sw: number | null;
}
/** The clickable band of a layer; screen only. */
export interface HitShape {
  t: 'hit'; k: string;
  x: number; y: number; w: number; h: number;
  fill: string; stroke: string; layerId: string;
}
/** `length`: the measured width the text is drawn to (its textLength), when known. */
export interface TextShape {
  t: 'text'; k: string;
  x: number; y: number; size: number; text: string;
  anchor: Anchor; bold: boolean; italic: boolean; fill: string | null; length: number | null;
}
/**
 * A header field: grey label with its colon, then the value in bold (smaller
 * when `valueSize` is set); the lengths are the measured widths of the two
 * parts, and `valueX` where the value starts when they are known.
 */
export interface FieldShape {
  t: 'field'; k: string;
  x: number; y: number; size: number; label: string; value: string; valueSize: number | null;
  labelLength: number | null; valueLength: number | null; valueX: number | null;
}
export interface PathShape {
  t: 'path'; k: string;
  d: string; fill: string; stroke: string | null; sw: number | null; dash: string | null;
}
export interface PolyShape {
  t: 'polyline' | 'polygon'; k: string;
  points: string; fill: string; stroke: string; sw: number;
}
export interface CircleShape {
  t: 'circle'; k: string;
  cx: number; cy: number; r: number; fill: string;
  /** An outline, such as a white ring that sets a dot apart from one it touches. */
  stroke?: string; sw?: number;
}

export type Shape = LineShape | RectShape | HitShape | TextShape | FieldShape | PathShape | PolyShape | CircleShape;

/** Coordinates are written with at most three decimals (a micrometre). */
export function r3(v: number): number {
  const n = Math.round(v * 1000) / 1000;
  return Object.is(n, -0) ? 0 : n;
}

export function line(k: string, x1: number, y1: number, x2: number, y2: number, sw: number,
  stroke: string = INK, dash: string | null = null): LineShape {
  return { t: 'line', k, x1: r3(x1), y1: r3(y1), x2: r3(x2), y2: r3(y2), stroke, sw, dash };
}

/** Negative sizes (a record whose end lies above its start) draw nothing instead of failing. */
export function rect(k: string, x: number, y: number, w: number, h: number, fill: string,
  stroke: string | null = null, sw: number | null = null): RectShape {
  return { t: 'rect', k, x: r3(x), y: r3(y), w: r3(Math.max(0, w)), h: r3(Math.max(0, h)), fill, stroke, sw };
}

/** `length`: the text's measured width, when the drawer knows it. */
export interface TextStyle { anchor?: Anchor; bold?: boolean; italic?: boolean; fill?: string | null; length?: number | null }

export function text(k: string, x: number, y: number, size: number, value: string, style: TextStyle = {}): TextShape {
  return {
    t: 'text', k, x: r3(x), y: r3(y), size: r3(size), text: value,
    anchor: style.anchor ?? 'start', bold: style.bold ?? false, italic: style.italic ?? false,
    fill: style.fill ?? null,
    length: value !== '' && typeof style.length === 'number' && Number.isFinite(style.length) ? r3(style.length) : null,
  };
}

export function path(k: string, d: string, fill: string, stroke: string | null = null, sw: number | null = null,
  dash: string | null = null): PathShape {
  return { t: 'path', k, d, fill, stroke, sw, dash };
}

export function points(list: ReadonlyArray<readonly [number, number]>): string {
  return list.map(([x, y]) => `${r3(x)},${r3(y)}`).join(' ');
}

export function circle(k: string, cx: number, cy: number, r: number, fill: string, stroke?: string, sw?: number): CircleShape {
  return stroke ? { t: 'circle', k, cx: r3(cx), cy: r3(cy), r: r3(r), fill, stroke, sw } : { t: 'circle', k, cx: r3(cx), cy: r3(cy), r, fill };
}

/** The closed lens that marks a water sample, 3.2 mm tall, top point at (x, y). */
export function dropPath(x: number, y: number): string {
  return `M${r3(x)} ${r3(y)}q1.4 1.6 0 3.2q-1.4-1.6 0-3.2z`;
}

function sameShape(a: Shape, b: Shape): boolean {
  if (a.t !== b.t) return false;
  const ra = a as unknown as Record<string, unknown>;
  const rb = b as unknown as Record<string, unknown>;
  for (const key in ra) if (ra[key] !== rb[key]) return false;
  return true;
}

/**
 * Keeps shape objects stable across redraws: a shape equal to the one drawn
 * before under the same key is replaced by that earlier object, and an equal
 * list by the earlier list, so the keyed blocks skip everything unchanged.
 * Duplicate keys (two records sharing an id) get a suffix so the keyed block
 * never sees the same key twice.
 */
export class ShapeMemo {
  private prev = new Map<string, Shape>();
  private prevList: Shape[] = [];

  stable(shapes: Shape[]): Shape[] {
    const next = new Map<string, Shape>();
    const out: Shape[] = new Array(shapes.length);
    let same = shapes.length === this.prevList.length;
    for (let i = 0; i < shapes.length; i++) {
      let s = shapes[i];
      if (next.has(s.k)) {
        let n = 1;
        while (next.has(`${s.k}#${n}`)) n++;
        s = { ...s, k: `${s.k}#${n}` };
      }
      const old = this.prev.get(s.k);
      if (old !== undefined && sameShape(old, s)) s = old;
      next.set(s.k, s);
      out[i] = s;
      if (same && this.prevList[i] !== s) same = false;
    }
    this.prev = next;
    if (same) return this.prevList;
    this.prevList = out;
    return out;
  }
}
