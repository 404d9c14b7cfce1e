// The parts of a page around the log body: the column heading band, the column
// separators with the frame, the legend box and the footer.

import { plainNumber } from '../numbers';
import { formatLogDate } from '../texts';
import type { PageContext } from './context';
import { headingTitleLines } from './fit';
import type { Shape } from './shapes';
import { INK, dropPath, line, path, r3, rect, text } from './shapes';
import { sptMax, sptX, symbolColours } from './symbols';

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
    if (unit) out.push(text(`c:${id}:u`, x + w / 2, T + 14 - 1.2, fs * 0.8, unit, { anchor: 'middle' }));
    if (id === 'tests') {
      const max = sptMax(ctx.o.testsMax);
      for (const v of [0, max / 2, max]) {
        out.push(text(`c:${id}:a${v}`, sptX(box, max, v), T + 14 - 1.2, fs * 0.75, plainNumber(v), { anchor: 'middle' }));
      }
    }
  }
  return out;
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
  const colours = symbolColours(ctx.bw);
  ctx.legendItems.forEach((item, i) => {
    const cx = m + 1.5 + (i % perRow) * cellW;
    const cy = L + 5.5 + Math.floor(i / perRow) * fs * 2.1;
    const k = `lg:${item.key}`;
    switch (item.kind) {
      case 'lith':
        out.push(rect(`${k}:s`, cx, cy, 8, fs * 1.5, `url(#${ctx.prefix}-${item.code})`, INK, 0.15));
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
          const fill = item.code === 'undisturbed' ? INK : item.code === 'core' ? `url(#${ctx.prefix}-SH)` : '#fff';
          out.push(rect(`${k}:s`, cx + 2.6, cy, 2.8, fs * 1.4, fill, INK, 0.2));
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
          out.push(rect(`${k}:s`, cx, cy, 8, fs * 1.5, `url(#${ctx.prefix}-w-${item.code})`, INK, 0.15));
        }
        break;
    }
    out.push(text(`${k}:t`, cx + 9.5, cy + fs * 1.15, fs * 0.9, item.label));
  });
  return out;
}

/** The dotted placeholder of an empty signature name. */
export const SIGNATURE_PLACEHOLDER = '…………………';

export function drawFooter(ctx: PageContext): Shape[] {
  const { g, o, fs, texts, borehole, page } = ctx;
  const m = g.margin;
  const F = g.pageH - m - g.footerH;
  const bottom = g.pageH - m - 0.5;
  const out: Shape[] = [];
  out.push(line('f:rule', m, F + 1, m + g.innerW, F + 1, 0.2));
  if (o.footer?.signatures) {
    const size = fs * 0.9;
    out.push(text('f:logged', m, F + 5, size, `${texts.loggedBy}: ${borehole.loggedBy || SIGNATURE_PLACEHOLDER}`));
    out.push(text('f:checked', m + 0.4 * g.innerW, F + 5, size, `${texts.checkedBy}: ${borehole.checkedBy || SIGNATURE_PLACEHOLDER}`));
  }
  const note = o.footer?.note ?? '';
  let noteLine = note;
  if (o.footer?.printDate) {
    if (note) noteLine += ' · ';
    noteLine += `${texts.printed} ${formatLogDate(ctx.today, ctx.lang)}`;
  }
  out.push(text('f:note', m, bottom, fs * 0.8, noteLine, { fill: '#444' }));
  if (o.footer?.pageNumbers) {
    const count = g.pages.length;
    let pageText = `${texts.borehole} ${borehole.name ?? ''} · ${texts.page} ${page.index + 1} / ${count}`;
    if (page.index < count - 1) pageText += ` · ${texts.continued} →`;
    out.push(text('f:page', m + g.innerW, bottom, fs * 0.9, pageText, { anchor: 'end' }));
  }
  return out;
}
