// The header block at the top of a page: company, title, borehole name, a rule
// and the chosen header fields in a three-column grid.

import { formatLogDate } from '../../texts';
import type { PageContext } from '../context';
import { fitText } from '../fit';
import type { Shape } from '../shapes';
import { INK, line, r3, rect, text } from '../shapes';

/** Inset of the header texts from the block's left and right edges (mm). */
const INSET = 2;
/** Room kept free between a field's text and the next field (mm). */
const FIELD_GAP = 3;
/** Room kept free between the title or company and the borehole name (mm). */
const NAME_GAP = 4;
/** The borehole name takes at most this share of the block's width. */
const NAME_SHARE = 0.45;

const DASH = '—';

function present(v: unknown): v is number {
  return typeof v === 'number' && Number.isFinite(v);
}

/** The value text of one header field; an empty value reads "—". */
export function headerFieldValue(ctx: PageContext, key: string): string {
  const { borehole: b, site, g, lang } = ctx;
  let value: string;
  switch (key) {
    case 'project':
      value = site.code ? `${site.code} – ${site.name}` : site.name;
      break;
    case 'client':
      value = site.client;
      break;
    case 'locality':
      value = site.locality;
      break;
    case 'coordinates':
      value = present(b.x) && present(b.y)
        ? `Y ${ctx.num(b.y)}  X ${ctx.num(b.x)}  (${site.coordSystem ?? ''})`
        : '';
      break;
    case 'elevation':
      value = present(b.elevation) ? `${ctx.num(b.elevation)} m ${site.heightSystem ?? ''}` : '';
      break;
    case 'dates':
      value = [b.dateStart, b.dateEnd]
        .filter((d) => typeof d === 'string' && d !== '')
        .map((d) => formatLogDate(d, lang))
        .join(' – ');
      break;
    case 'depth':
      value = `${ctx.num(g.total)} m`;
      break;
    case 'scale':
      value = `1 : ${g.scale}`;
      break;
    default: {
      const v = (b as unknown as Record<string, unknown>)[key];
      value = typeof v === 'string' ? v : present(v) ? String(v) : '';
    }
  }
  return value ? value : DASH;
}

/**
 * The header block. Every text keeps to its own room: the borehole name (at
 * most 45 % of the width) at the right, the title and the company left of it,
 * and each field within its third of the width. A text that does not fit is
 * drawn smaller, down to 70 % of its size, and below that cut with "…".
 */
export function drawHeader(ctx: PageContext): Shape[] {
  const { o, g, fs, texts } = ctx;
  if (!o.header?.show) return [];
  const m = g.margin;
  const out: Shape[] = [];
  out.push(rect('h:box', m, m, g.innerW, g.headerH, 'none', INK, 0.3));
  const name = fitText(ctx, ctx.borehole.name ?? '', g.innerW * NAME_SHARE, fs * 2.6, 'bold');
  const nameW = name.text ? name.width + NAME_GAP : 0;
  const leftRoom = g.innerW - 2 * INSET - nameW;
  const company = fitText(ctx, o.header.company ?? '', leftRoom, fs * 1.05, 'bold');
  const title = fitText(ctx, o.header.title || texts.title, leftRoom, fs * 1.5, 'bold');
  out.push(text('h:company', m + INSET, m + 4.6, company.size, company.text, { bold: true, length: company.width }));
  out.push(text('h:title', m + INSET, m + 9.4, title.size, title.text, { bold: true, length: title.width }));
  out.push(text('h:name', m + g.innerW - INSET, m + 9.4, name.size, name.text, { bold: true, anchor: 'end', length: name.width }));
  out.push(line('h:rule', m, m + 12, m + g.innerW, m + 12, 0.12));

  const labels = texts.fields as Record<string, string | undefined>;
  const size = fs * 0.9;
  const fieldW = g.innerW / 3 - FIELD_GAP;
  let i = 0;
  for (const [key, on] of Object.entries(o.header.fields ?? {})) {
    if (on !== true) continue;
    const col = i % 3;
    const row = Math.floor(i / 3);
    const top = m + 13 + row * fs * 1.7;
    const label = labels[key] ?? key;
    const labelW = ctx.measure(`${label}: `, size);
    const value = fitText(ctx, headerFieldValue(ctx, key), fieldW - labelW, size, 'bold');
    const x = m + INSET + (col * g.innerW) / 3;
    out.push({
      t: 'field', k: `h:f:${key}`,
      x: r3(x), y: r3(top + 0.82 * fs), size: r3(size),
      label, value: value.text, valueSize: value.size < size ? r3(value.size) : null,
      // The value starts where the measured label ends, whatever a renderer makes of the blank.
      labelLength: r3(labelW), valueLength: value.text ? r3(value.width) : null, valueX: r3(x + labelW),
    });
    i++;
  }
  return out;
}
