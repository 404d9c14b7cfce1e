// Hatched shapes. A pattern tile carries only its ink: the tile's background
// is one plain fill under the shape. Viewers and printers draw each tile on
// its own, and where tiles painted their own background the soft edges of
// neighbouring tiles left light lines between them. Screen, print and the SVG
// file all draw hatches this one way.

import { lithologyBackground, lithologyOf, wellFillBackground, wellFillPatterns } from '../lithology/lithology';
import type { WellFillKind } from '../lithology/lithology';
import type { PageContext } from './context';
import type { RectShape } from './shapes';
import { rect } from './shapes';

/** The pattern reference of a hatch and the plain colour under it. */
export interface Hatch {
  fill: string;
  background: string;
}

/** The hatch of a lithology code (an unknown code takes made ground's). */
export function lithologyHatch(ctx: Pick<PageContext, 'prefix' | 'bw'>, code: string | null | undefined): Hatch {
  const type = lithologyOf(code);
  return { fill: `url(#${ctx.prefix}-${type.code})`, background: lithologyBackground(type, ctx.bw ? 'bw' : 'color') };
}

/** The hatch of a well annulus fill. */
export function wellHatch(ctx: Pick<PageContext, 'prefix' | 'bw'>, kind: WellFillKind): Hatch {
  return { fill: `url(#${ctx.prefix}-w-${kind})`, background: wellFillBackground(wellFillPatterns[kind], ctx.bw ? 'bw' : 'color') };
}

/** The key of the plain fill under a hatched shape. */
export const underKey = (k: string): string => `bg:${k}`;

/** A rectangle filled with a hatch: its background as a plain rectangle, then the hatch with the outline. */
export function hatchedRect(k: string, x: number, y: number, w: number, h: number, hatch: Hatch,
  stroke: string | null = null, sw: number | null = null): RectShape[] {
  return [rect(underKey(k), x, y, w, h, hatch.background), rect(k, x, y, w, h, hatch.fill, stroke, sw)];
}
