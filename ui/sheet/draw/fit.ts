// The text fitting calls of the drawers, with the page's measurer.

import type { ColumnBox } from '../geometry';
import type { FittedLine, FittedText, TextBand, TextBlock, TextBlockInput } from '../fitting/fitting';
import { fitIntervalText, fitLine, fitNumber, headingLines, layoutTextBlocks, spreadLabels } from '../fitting/fitting';
import type { TextFace } from '../fitting/measure';
import { inFace } from '../fitting/measure';
import type { PageContext } from './context';
import { CAP, DESCENT, baselineInBody } from './context';

export function fitInterval(ctx: PageContext, text: string, box: ColumnBox, y1: number, y2: number, size: number,
  face: TextFace = 'regular'): FittedLine[] {
  return fitIntervalText(text, box, y1, y2, size, inFace(ctx.measure, face));
}

/** One line of text within `maxWidth`: smaller down to `minScale` (70 %) of `size`, then cut with "…". */
export function fitText(ctx: PageContext, text: string, maxWidth: number, size: number, face: TextFace = 'regular',
  minScale = 0.7): FittedText {
  return fitLine(text, maxWidth, size, inFace(ctx.measure, face), minScale);
}

/** No label of a symbol column is drawn smaller than this share of the sheet's font size. */
export const MIN_LABEL_SCALE = 0.6;

/** A label of a symbol column within `maxWidth`: smaller down to the readable least, then cut with "…". */
export function fitLabel(ctx: PageContext, text: string, maxWidth: number, size: number): FittedText {
  return fitText(ctx, text, Math.max(0, maxWidth), size, 'regular', Math.min(1, (MIN_LABEL_SCALE * ctx.fs) / size));
}

/**
 * A number of a symbol column within `maxWidth`: as small as it needs down to
 * the readable least. A number wider even then is cut with "…", which shows
 * that digits are missing, rather than run out of its column.
 */
export function fitLabelNumber(ctx: PageContext, text: string, maxWidth: number, size: number): FittedText {
  const fitted = fitNumberText(ctx, text, Math.max(0, maxWidth), size);
  return fitted.size >= MIN_LABEL_SCALE * ctx.fs - 1e-9 ? fitted : fitLabel(ctx, text, maxWidth, size);
}

/** A number (or a text carrying one) within `maxWidth`: as small as it needs, never cut. */
export function fitNumberText(ctx: PageContext, text: string, maxWidth: number, size: number, face: TextFace = 'regular'): FittedText {
  return fitNumber(text, maxWidth, size, inFace(ctx.measure, face));
}

/** A one-line label of a column of the log body: its baseline and size, and where across the column it stands when that differs from label to label. */
export interface BodyLabel {
  baseline: number;
  size: number;
  left?: number;
  right?: number;
}

/**
 * The baselines of the labels of one body column: each moved just inside the
 * body, then labels that would overlap stacked below one another.
 */
export function spreadBodyLabels(ctx: PageContext, labels: readonly BodyLabel[]): number[] {
  const boxes = labels.map((l) => ({
    top: baselineInBody(ctx, l.baseline, l.size) - CAP * l.size,
    height: (CAP + DESCENT) * l.size,
    left: l.left,
    right: l.right,
  }));
  return spreadLabels(boxes, ctx.B).map((top, i) => top + CAP * labels[i].size);
}

export function layoutBlocks(ctx: PageContext, blocks: TextBlockInput[], x: number, w: number, size: number,
  pitch: number, leaders: boolean, lowerLimit: number, leaderIndent = 0, band: TextBand | null = null): TextBlock[] {
  return layoutTextBlocks(blocks, x, w, size, pitch, lowerLimit, leaders, ctx.measure, leaderIndent, band);
}

export function headingTitleLines(ctx: PageContext, title: string, box: ColumnBox): string[] {
  return headingLines(title, box, ctx.fs, ctx.measure);
}
