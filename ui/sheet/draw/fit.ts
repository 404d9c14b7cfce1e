// The text fitting calls of the drawers, with the page's measurer.

import type { ColumnBox } from '../geometry';
import type { FittedLine, TextBlock, TextBlockInput } from '../fitting';
import { fitIntervalText, headingLines, layoutTextBlocks } from '../fitting';
import type { PageContext } from './context';

export function fitInterval(ctx: PageContext, text: string, box: ColumnBox, y1: number, y2: number, size: number): FittedLine[] {
  return fitIntervalText(text, box, y1, y2, size, ctx.measure);
}

export function layoutBlocks(ctx: PageContext, blocks: TextBlockInput[], x: number, w: number, size: number,
  pitch: number, leaders: boolean): TextBlock[] {
  return layoutTextBlocks(blocks, x, w, size, pitch, ctx.B, leaders, ctx.measure);
}

export function headingTitleLines(ctx: PageContext, title: string, box: ColumnBox): string[] {
  return headingLines(title, box, ctx.fs, ctx.measure);
}
