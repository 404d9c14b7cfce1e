// The header block at the top of a page: company, title, borehole name, a rule
// and the chosen header fields in a three-column grid.

import { formatLogDate } from '../texts';
import type { PageContext } from './context';
import type { Shape } from './shapes';
import { INK, line, r3, rect, text } from './shapes';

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

export function drawHeader(ctx: PageContext): Shape[] {
  const { o, g, fs, texts } = ctx;
  if (!o.header?.show) return [];
  const m = g.margin;
  const out: Shape[] = [];
  out.push(rect('h:box', m, m, g.innerW, g.headerH, 'none', INK, 0.3));
  out.push(text('h:company', m + 2, m + 4.6, fs * 1.05, o.header.company ?? '', { bold: true }));
  out.push(text('h:title', m + 2, m + 9.4, fs * 1.5, o.header.title || texts.title, { bold: true }));
  out.push(text('h:name', m + g.innerW - 2, m + 9.4, fs * 2.6, ctx.borehole.name ?? '', { bold: true, anchor: 'end' }));
  out.push(line('h:rule', m, m + 12, m + g.innerW, m + 12, 0.12));

  const labels = texts.fields as Record<string, string | undefined>;
  let i = 0;
  for (const [key, on] of Object.entries(o.header.fields ?? {})) {
    if (on !== true) continue;
    const col = i % 3;
    const row = Math.floor(i / 3);
    const top = m + 13 + row * fs * 1.7;
    out.push({
      t: 'field', k: `h:f:${key}`,
      x: r3(m + 2 + (col * g.innerW) / 3), y: r3(top + 0.82 * fs), size: r3(fs * 0.9),
      label: labels[key] ?? key, value: headerFieldValue(ctx, key),
    });
    i++;
  }
  return out;
}
