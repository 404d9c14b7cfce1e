// Text measurement for sheet layout: widths in mm of a text at a font size in
// mm, taken from a 2D canvas. Text is measured at one large size in pixels and
// scaled to the size asked for. At small sizes WebKitGTK's canvas rounds each
// glyph advance to whole pixels (hinted metrics) while Chromium keeps the
// fractions, so the same text measured differently in the desktop window and
// in the browser (by up to 0.7 % at 25 px) and lines broke in other places;
// at 1000 px both engines give the same, unhinted widths.

import { approxTextWidth } from './geometry';
import type { FontFamily } from './options';

/** Width in mm of `text` set at `size` mm. */
export type Measure = (text: string, size: number) => number;

/** The part of a 2D canvas context the measurer uses. */
export interface MeasureContext {
  font: string;
  measureText(text: string): { width: number };
}

/** The font families measured for each font choice, most wanted first. */
export const measureFamilies: Readonly<Record<FontFamily, readonly string[]>> = Object.freeze({
  sans: ['Arial', 'Helvetica', 'sans-serif'],
  serif: ['Times New Roman', 'serif'],
  condensed: ['Arial Narrow', 'Arial', 'sans-serif'],
});

/** The CSS family list of a font choice; names with blanks are quoted. An unknown choice measures as sans. */
export function measureFontFamily(fontFamily: string): string {
  const families = (measureFamilies as Record<string, readonly string[] | undefined>)[fontFamily] ?? measureFamilies.sans;
  return families.map((f) => (/\s/.test(f) ? `"${f}"` : f)).join(', ');
}

/**
 * A 2D context for measuring, or null where none can be had (no document, or
 * a canvas without a 2D context, as in a test DOM).
 */
export function createMeasureContext(): MeasureContext | null {
  try {
    if (typeof document === 'undefined') return null;
    const canvas = document.createElement('canvas');
    // jsdom reports getContext as not implemented; a missing canvas package means no context.
    return (canvas.getContext?.('2d') as MeasureContext | null | undefined) ?? null;
  } catch {
    return null;
  }
}

/** The one pixel size every text is measured at. */
const MEASURE_PX = 1000;

/**
 * A measurer for one font choice on the given context; without a context it
 * falls back to the character-count estimate. Build a new one when the font
 * choice changes.
 */
export function createMeasure(fontFamily: string, context: MeasureContext | null): Measure {
  if (!context) return approxTextWidth;
  const families = measureFontFamily(fontFamily);
  const ctx = context;
  const font = `${MEASURE_PX}px ${families}`;
  return (text, size) => {
    // Re-setting an unchanged font would only make the browser parse it
    // again. The context reads its font back normalised, so the last value
    // set is remembered per context (measurers may share one).
    if (fontSet.get(ctx) !== font) {
      ctx.font = font;
      fontSet.set(ctx, font);
    }
    return (ctx.measureText(text).width * size) / MEASURE_PX;
  };
}

const fontSet = new WeakMap<MeasureContext, string>();

let shared: Measure | null = null;

/**
 * The measurer of the default font choice ("sans") on a context created on
 * first use. Sheets with another font choice build their own with
 * `createMeasure`.
 */
export const measure: Measure = (text, size) => {
  shared ??= createMeasure('sans', createMeasureContext());
  return shared(text, size);
};
