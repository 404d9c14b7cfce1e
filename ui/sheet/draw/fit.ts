// The text fitting calls of the drawers, with the page's measurer.

import type { ColumnBox } from '../geometry';
import type { FittedLine, FittedText, TextBlock, TextBlockInput } from '../fitting';
import { fitIntervalText, fitLine, headingLines, layoutTextBlocks } from '../fitting';
import type { TextFace } from '../measure';
import { inFace } from '../measure';
import type { PageContext } from './context';

export function fitInterval(ctx: PageContext, text: string, box: ColumnBox, y1: number, y2: number, size: number,
  face: TextFace = 'regular'): FittedLine[] {
  return fitIntervalText(text, box, y1, y2, size, inFace(ctx.measure, face));
}

/** One line of text within `maxWidth`: smaller down to 70 % of `size`, then cut with "…". */
export function fitText(ctx: PageContext, text: string, maxWidth: number, size: number, face: TextFace = 'regular'): FittedText {
  return fitLine(text, maxWidth, size, inFace(ctx.measure, face));
}

export function layoutBlocks(ctx: PageContext, blocks: TextBlockInput[], x: number, w: number, size: number,
  pitch: number, leaders: boolean, lowerLimit: number, leaderIndent = 0): TextBlock[] {
  return layoutTextBlocks(blocks, x, w, size, pitch, lowerLimit, leaders, ctx.measure, leaderIndent);
}

export function headingTitleLines(ctx: PageContext, title: string, box: ColumnBox): string[] {
  return headingLines(title, box, ctx.fs, ctx.measure);
}
