import { describe, expect, it } from 'vitest';
import { approxTextWidth } from '../geometry';
import type { MeasureContext } from './measure';
import { createMeasure, createMeasureContext, inFace, measure, measureFontFamily } from './measure';

/** A context that answers 1 px per character per px of font size and records every font set. */
function fakeContext(): MeasureContext & { fonts: string[] } {
  let font = '10px sans-serif';
  const fonts: string[] = [];
  return {
    fonts,
    get font() {
      return font;
    },
    set font(value: string) {
      fonts.push(value);
      font = value;
    },
    measureText(text: string) {
      return { width: text.length * parseFloat(font) * 0.5 };
    },
  };
}

describe('measureFontFamily', () => {
  it.each([
    ['sans', 'Arial, Helvetica, sans-serif'],
    ['serif', '"Times New Roman", serif'],
    ['condensed', '"Arial Narrow", Arial, sans-serif'],
    ['fancy', 'Arial, Helvetica, sans-serif'],
  ])('%s measures with %s', (family, css) => {
    expect(measureFontFamily(family)).toBe(css);
  });
});

describe('createMeasure', () => {
  it('measures at 1000 px and scales to the size', () => {
    const ctx = fakeContext();
    const m = createMeasure('serif', ctx);
    expect(m('abcd', 2.5)).toBeCloseTo(4 * 2.5 * 0.5, 9);
    expect(m('abcd', 3.5)).toBeCloseTo(4 * 3.5 * 0.5, 9);
    expect(ctx.fonts).toEqual(['1000px "Times New Roman", serif']);
  });

  it('measures a line as its words and blanks, so no pair with a blank is kerned in one engine and not the other', () => {
    // A context that kerns "T " as WebKitGTK does: measured whole, the line
    // would come out 0.5 narrower.
    const ctx = {
      font: '',
      measureText: (t: string) => ({ width: t.length * 10 - (t.includes('T ') ? 0.5 : 0) }),
    };
    const m = createMeasure('sans', ctx);
    expect(m('Mgr. T  Te', 1000)).toBeCloseTo(100, 9);
    expect(m(' T ', 1000)).toBeCloseTo(30, 9);
    expect(m('Te', 1000)).toBeCloseTo(20, 9);
  });

  it('measures each word once per face, however many lines it is part of', () => {
    const seen: string[] = [];
    const ctx = { font: '', measureText: (t: string) => (seen.push(t), { width: t.length * 10 }) };
    const m = createMeasure('sans', ctx);
    expect(m('jíl písčitý', 1000)).toBeCloseTo(110, 9);
    expect(m('jíl písčitý jíl', 1000)).toBeCloseTo(150, 9);
    expect(m('jíl', 1000, 'bold')).toBeCloseTo(30, 9);
    expect(seen).toEqual(['jíl', 'písčitý', ' ', 'jíl']);
  });

  it('sets the font only when the face or family changes', () => {
    const ctx = fakeContext();
    const sans = createMeasure('sans', ctx);
    const condensed = createMeasure('condensed', ctx);
    sans('a', 2.5);
    sans('bb', 2);
    condensed('a', 2); // sharing the context: the family changes
    sans('c', 2);
    expect(ctx.fonts).toEqual([
      '1000px Arial, Helvetica, sans-serif',
      '1000px "Arial Narrow", Arial, sans-serif',
      '1000px Arial, Helvetica, sans-serif',
    ]);
  });

  it('measures bold and italic text in its own face', () => {
    const ctx = fakeContext();
    const m = createMeasure('sans', ctx);
    m('a', 2.5, 'bold');
    m('a', 2.5, 'italic');
    m('a', 2.5);
    expect(ctx.fonts).toEqual([
      'bold 1000px Arial, Helvetica, sans-serif',
      'italic 1000px Arial, Helvetica, sans-serif',
      '1000px Arial, Helvetica, sans-serif',
    ]);
    expect(inFace(m, 'bold')('b', 2)).toBe(m('b', 2, 'bold'));
    expect(ctx.fonts.at(-1)).toBe('bold 1000px Arial, Helvetica, sans-serif');
  });

  it('a new measurer sets its font afresh, so faces loaded since are used', () => {
    const ctx = fakeContext();
    createMeasure('sans', ctx)('a', 2.5);
    createMeasure('sans', ctx)('a', 2.5);
    expect(ctx.fonts).toEqual(['1000px Arial, Helvetica, sans-serif', '1000px Arial, Helvetica, sans-serif']);
  });

  it('falls back to the character estimate without a context', () => {
    expect(createMeasure('sans', null)).toBe(approxTextWidth);
  });

  it('has no context where there is no document', () => {
    expect(createMeasureContext()).toBeNull();
    expect(measure('abc', 2)).toBeCloseTo(approxTextWidth('abc', 2), 9);
  });
});
