// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { approxTextWidth } from '../geometry';
import { createMeasure, createMeasureContext } from './measure';

describe('measuring in a document', () => {
  afterEach(() => vi.restoreAllMocks());

  it('falls back to the estimate when the canvas offers no 2D context', () => {
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
    const ctx = createMeasureContext();
    expect(ctx).toBeNull();
    expect(createMeasure('sans', ctx)('Štěrk', 2.5)).toBeCloseTo(approxTextWidth('Štěrk', 2.5), 9);
  });

  it('measures on the canvas 2D context when there is one', () => {
    const fake = { font: '', measureText: (t: string) => ({ width: t.length * 480 }) };
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(fake as unknown as CanvasRenderingContext2D);
    const m = createMeasure('condensed', createMeasureContext());
    expect(m('abc', 2.5)).toBeCloseTo(3.6, 9);
    expect(fake.font).toBe('1000px "Arial Narrow", Arial, sans-serif');
  });
});
