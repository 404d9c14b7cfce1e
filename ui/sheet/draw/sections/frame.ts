// The parts of a page around the log body: the column heading band, the column
// separators with the frame, the legend box and the footer.

import { plainNumber } from '../../numbers';
import { formatLogDate } from '../../texts';
import type { FittedText } from '../../fitting/fitting';
import type { ColumnBox } from '../../geometry';
import type { PageContext } from '../context';
import { fitText, headingTitleLines } from '../fit';
import type { Shape } from '../shapes';
import { EDGE, INK, dropPath, line, path, r3, rect, text } from '../shapes';
import { hatchedRect, lithologyHatch, wellHatch } from '../hatch';
import type { WellFillKind } from '../../lithology/lithology';
import { sampleBar, sptMax, sptX, symbolColours } from './symbols';

export function drawHeadings(ctx: PageContext): Shape[] {
  const { g, fs, texts } = ctx;
  const T = g.margin + g.headerH;
  const out: Shape[] = [];
  const titles = texts.columns as Record<string, string | undefined>;
  const units = texts.columnUnits as Record<string, string | undefined>;
  for (const box of g.columns) {
    const { id, x, w } = box;
    out.push(rect(`c:${id}`, x, T, w, 14, ctx.bw ? '#fff' : '#f1f1ee', INK, 0.24));
    const lines = headingTitleLines(ctx, titles[id] ?? id, box);
    const size = fs * 0.92;
    for (let r = 0; r < lines.length; r++) {
      out.push(text(`c:${id}:${r}`, x + w / 2, T + 2.2 + size * (r + 0.85) * 1.1, size, lines[r], {
        anchor: 'middle', bold: true,
      }));
    }
    const unit = units[id];
    if (unit) {
      const fitted = fitText(ctx, unit, w - 1, fs * 0.8);
      out.push(text(`c:${id}:u`, x + w / 2, T + 14 - 1.2, fitted.size, fitted.text, { anchor: 'middle', length: fitted.width }));
    }
    if (id === 'tests') drawSptAxis(ctx, box, T + 14 - 1.2, out);
  }
  return out;
}

/**
 * The SPT axis labels 0, half and the maximum, each centred on its place on
 * the axis; a label that would cross the column's edge (the end labels lie
 * only 1 mm inside it) is moved just inside instead.
 */
function drawSptAxis(ctx: PageContext, box: ColumnBox, y: number, out: Shape[]): void {
  const max = sptMax(ctx.o.testsMax);
  const size = ctx.fs * 0.75;
  for (const v of [0, max / 2, max]) {
    const label = plainNumber(v);
    const width = ctx.measure(label, size);
    const half = width / 2;
    const cx = Math.min(Math.max(sptX(box, max, v), box.x + EDGE + half), box.x + box.w - EDGE - half);
    out.push(text(`c:${box.id}:a${v}`, cx, y, size, label, { anchor: 'middle', length: width }));
  }
}

export function drawFrame(ctx: PageContext): Shape[] {
  const { g } = ctx;
  const out: Shape[] = [];
  const top = g.margin + g.headerH;
  for (let i = 1; i < g.columns.length; i++) {
    const c = g.columns[i];
    out.push(line(`sep:${c.id}`, c.x, g.bodyTop, c.x, ctx.B, 0.18));
  }
  out.push(rect('frame', g.margin, top, g.innerW, ctx.B - top, 'none', INK, 0.3));
  return out;
}

/** x of a legend label from its cell's origin (mm). */
const LEGEND_LABEL_X = 9.5;

/**
 * The legend box. A label too long for its cell is drawn smaller, down to
 * 70 % of its size, and below that cut with "…".
 */
export function drawLegend(ctx: PageContext): Shape[] {
  const { g, fs, page } = ctx;
  if (!page.legend || !(g.legendH > 0)) return [];
  const L = ctx.B;
  const m = g.margin;
  const out: Shape[] = [];
  out.push(rect('lg:box', m, L, g.innerW, g.legendH, 'none', INK, 0.3));
  out.push(text('lg:head', m + 1.5, L + 4, fs * 0.95, ctx.texts.legend, { bold: true }));
  const perRow = Math.max(1, Math.floor(g.innerW / 46));
  const cellW = g.innerW / perRow;
  // A label keeps 2.5 mm clear of the next cell's symbol and of the box's edge.
  const labelW = cellW - LEGEND_LABEL_X - 2.5;
  const labelSize = fs * 0.9;
  const colours = symbolColours(ctx.bw);
  ctx.legendItems.forEach((item, i) => {
    const cx = m + 1.5 + (i % perRow) * cellW;
    const cy = L + 5.5 + Math.floor(i / perRow) * fs * 2.1;
    const k = `lg:${item.key}`;
    switch (item.kind) {
      case 'lith':
        out.push(...hatchedRect(`${k}:s`, cx, cy, 8, fs * 1.5, lithologyHatch(ctx, item.code), INK, 0.15));
        break;
      case 'water': {
        const d = `M${r3(cx + 2.5)} ${r3(cy + 0.2)}L${r3(cx + 5.5)} ${r3(cy + 0.2)}L${r3(cx + 4)} ${r3(cy + fs * 1.4)}Z`;
        out.push(path(`${k}:s`, d, item.code === 'standing' ? colours.water : '#fff', colours.water, 0.25));
        break;
      }
      case 'sample':
        if (item.code === 'water') {
          out.push(path(`${k}:s`, dropPath(cx + 4, cy), colours.drop, INK, 0.15));
        } else {
          out.push(...sampleBar(ctx, `${k}:s`, item.code, cx + 2.6, cy, fs * 1.4));
        }
        break;
      case 'well':
        if (item.code === 'casing' || item.code === 'screen') {
          const screen = item.code === 'screen';
          out.push(rect(`${k}:s`, cx + 2.5, cy, 3, fs * 1.5, '#fff'));
          if (screen) {
            for (const dy of [0.8, 2, 3.2]) out.push(line(`${k}:slot${dy}`, cx + 2.9, cy + dy, cx + 5.1, cy + dy, 0.15));
          }
          const dash = screen ? '0.8 0.5' : null;
          out.push(line(`${k}:u`, cx + 2.5, cy, cx + 2.5, cy + fs * 1.5, 0.35, INK, dash));
          out.push(line(`${k}:d`, cx + 5.5, cy, cx + 5.5, cy + fs * 1.5, 0.35, INK, dash));
        } else {
          out.push(...hatchedRect(`${k}:s`, cx, cy, 8, fs * 1.5, wellHatch(ctx, item.code as WellFillKind), INK, 0.15));
        }
        break;
    }
    const label = fitText(ctx, item.label, labelW, labelSize);
    out.push(text(`${k}:t`, cx + LEGEND_LABEL_X, cy + fs * 1.15, label.size, label.text, { length: label.width }));
  });
  return out;
}

/** The dotted placeholder of an empty signature name. */
export const SIGNATURE_PLACEHOLDER = '…………………';

/** Room kept free between two footer texts on one line (mm). */
const FOOTER_GAP = 3;

/**
 * The footer. The two signatures share a line, as do the note with the date
 * and the page text: each text keeps to its own part of the line, drawn
 * smaller (down to 70 %) or cut with "…" when it does not fit.
 */
export function drawFooter(ctx: PageContext): Shape[] {
  const { g, o, fs, texts, borehole, page } = ctx;
  const m = g.margin;
  const F = g.pageH - m - g.footerH;
  const bottom = g.pageH - m - 0.5;
  const out: Shape[] = [];
  out.push(line('f:rule', m, F + 1, m + g.innerW, F + 1, 0.2));
  if (o.footer?.signatures) {
    const size = fs * 0.9;
    const split = 0.4 * g.innerW;
    const logged = fitText(ctx, `${texts.loggedBy}: ${borehole.loggedBy || SIGNATURE_PLACEHOLDER}`, split - FOOTER_GAP, size);
    const checked = fitText(ctx, `${texts.checkedBy}: ${borehole.checkedBy || SIGNATURE_PLACEHOLDER}`, g.innerW - split, size);
    out.push(text('f:logged', m, F + 5, logged.size, logged.text, { length: logged.width }));
    out.push(text('f:checked', m + split, F + 5, checked.size, checked.text, { length: checked.width }));
  }
  let pageText: FittedText | null = null;
  if (o.footer?.pageNumbers) {
    const count = g.pages.length;
    let full = `${texts.borehole} ${borehole.name ?? ''} · ${texts.page} ${page.index + 1} / ${count}`;
    if (page.index < count - 1) full += ` · ${texts.continued} →`;
    pageText = fitText(ctx, full, g.innerW, fs * 0.9);
  }
  const noteRoom = pageText?.text ? g.innerW - pageText.width - FOOTER_GAP : g.innerW;
  const note = o.footer?.note ?? '';
  let noteLine = note;
  if (o.footer?.printDate) {
    if (note) noteLine += ' · ';
    noteLine += `${texts.printed} ${formatLogDate(ctx.today, ctx.lang)}`;
  }
  const fittedNote = fitText(ctx, noteLine, noteRoom, fs * 0.8);
  out.push(text('f:note', m, bottom, fittedNote.size, fittedNote.text, { fill: '#444', length: fittedNote.width }));
  if (pageText) {
    out.push(text('f:page', m + g.innerW, bottom, pageText.size, pageText.text, { anchor: 'end', length: pageText.width }));
  }
  return out;
}
