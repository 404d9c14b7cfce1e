// Text measurement for sheet layout: widths in mm of a text at a font size in
// mm, taken from a 2D canvas. Text is measured at a fixed 1000 px and scaled
// to the size: WebKitGTK rounds every advance to whole pixels, which at ten
// times a sheet size (21 to 35 px) still put widths off by up to 3 %; at
// 1000 px the font's own widths come through, as they print.

import { approxTextWidth } from '../geometry';
import type { FontFamily } from '../options';

/** The face a text is set in; regular when not given. */
export type TextFace = 'regular' | 'bold' | 'italic';

/** Width in mm of `text` set at `size` mm in the given face. */
export type Measure = (text: string, size: number, face?: TextFace) => number;

/** The font size every text is measured at, in px; widths are scaled from it to the size asked for. */
const MEASURE_PX = 1000;

const FACE_PREFIX: Readonly<Record<TextFace, string>> = { regular: '', bold: 'bold ', italic: 'italic ' };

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

/**
 * A measurer for one font choice on the given context; without a context it
 * falls back to the character-count estimate. Build a new one when the font
 * choice changes, and when a face has finished loading: a new measurer sets
 * its font afresh, so the context resolves it against the faces now loaded.
 */
export function createMeasure(fontFamily: string, context: MeasureContext | null): Measure {
  if (!context) return approxTextWidth;
  const families = measureFontFamily(fontFamily);
  const ctx = context;
  fontSet.delete(ctx);
  // Widths of words at MEASURE_PX, per face: lines are measured again and
  // again while they are broken, and their words repeat.
  const faces = new Map<TextFace, (word: string) => number>();
  const wordWidthIn = (face: TextFace): ((word: string) => number) => {
    let wordWidth = faces.get(face);
    if (wordWidth) return wordWidth;
    const font = `${FACE_PREFIX[face] ?? ''}${MEASURE_PX}px ${families}`;
    const words = new Map<string, number>();
    wordWidth = (word) => {
      let width = words.get(word);
      if (width === undefined) {
        if (words.size >= WORD_CACHE_LIMIT) words.clear();
        // Re-setting an unchanged font would only make the browser parse it
        // again. The context reads its font back normalised, so the last
        // value set is remembered per context (measurers may share one).
        if (fontSet.get(ctx) !== font) {
          ctx.font = font;
          fontSet.set(ctx, font);
        }
        width = ctx.measureText(word).width;
        words.set(word, width);
      }
      return width;
    };
    faces.set(face, wordWidth);
    return wordWidth;
  };
  return (text, size, face = 'regular') => (wordsWidth(text, wordWidthIn(face)) * size) / MEASURE_PX;
}

/** Words remembered per face before the cache starts afresh. */
const WORD_CACHE_LIMIT = 20_000;

/**
 * The width of a text as the sum of its words and blanks. The engines kern
 * the pairs with a blank differently (WebKitGTK kerns "T " but not " T",
 * Chromium by default neither, or with "normal" both), so a whole line
 * measured differently in the desktop window and in the browser. Within a
 * word both kern alike; a blank is always its own width.
 */
function wordsWidth(text: string, wordWidth: (word: string) => number): number {
  if (!text.includes(' ')) return wordWidth(text);
  let width = 0;
  let blanks = -1;
  for (const word of text.split(' ')) {
    if (word !== '') width += wordWidth(word);
    blanks++;
  }
  return width + blanks * wordWidth(' ');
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

/** The measurer fixed to one face, for fitting code that measures every text alike. */
export function inFace(measure: Measure, face: TextFace): Measure {
  return face === 'regular' ? measure : (text, size) => measure(text, size, face);
}
