// Reading a printed PDF as its reader sees it, through poppler's tools: page
// sizes, each page's text with word positions, the fonts, the raster images
// and the rendered pages. Each tool runs once per file.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const run = (tool, args) => execFileSync(tool, args, { encoding: 'utf8', maxBuffer: 256 * 1024 * 1024 });

export const PT_PER_MM = 72 / 25.4;

/** Every page's size in points: [{ w, h }]. */
export function pageSizes(file) {
  const pages = Number(/Pages:\s+(\d+)/.exec(run('pdfinfo', [file]))[1]);
  if (pages === 0) return [];
  const info = run('pdfinfo', ['-f', '1', '-l', String(pages), file]);
  return [...info.matchAll(/Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts/g)].map((m) => ({ w: Number(m[1]), h: Number(m[2]) }));
}

const unescape = (s) =>
  s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&amp;/g, '&');

/** Each page's words with their boxes in millimetres: [[{ text, x1, y1, x2, y2 }]]. */
export function pageWords(file) {
  const html = run('pdftotext', ['-bbox', file, '-']);
  return html
    .split(/<page /)
    .slice(1)
    .map((page) =>
      [...page.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)].map((m) => ({
        text: unescape(m[5]),
        x1: Number(m[1]) / PT_PER_MM,
        y1: Number(m[2]) / PT_PER_MM,
        x2: Number(m[3]) / PT_PER_MM,
        y2: Number(m[4]) / PT_PER_MM,
      })),
    );
}

/** Each page's text as a reader would copy it (laid out as on paper, or in drawing order). */
export function pageTexts(file, { layout = true } = {}) {
  const text = run('pdftotext', [...(layout ? ['-layout'] : []), file, '-']);
  const pages = text.split('\f');
  if (pages.at(-1).trim() === '') pages.pop();
  return pages;
}

/** The document's Title. */
export function pdfTitle(file) {
  return /^Title:\s+(.*)$/m.exec(run('pdfinfo', [file]))?.[1] ?? '';
}

/**
 * The box of everything drawn darker than `limit` on a rendered page, in mm:
 * { left, top, right, bottom }, or null on a blank area. `area` (mm) limits
 * the search.
 */
export function inkBox(img, area = { left: 0, top: 0, right: img.width / img.mm, bottom: img.height / img.mm }, limit = 160) {
  const px = (mm, max) => Math.max(0, Math.min(max, Math.round(mm * img.mm)));
  let box = null;
  for (let y = px(area.top, img.height); y < px(area.bottom, img.height); y++) {
    for (let x = px(area.left, img.width); x < px(area.right, img.width); x++) {
      if (img.data[y * img.width + x] >= limit) continue;
      if (!box) box = { left: x, top: y, right: x, bottom: y };
      else {
        if (x < box.left) box.left = x;
        if (x > box.right) box.right = x;
        if (y < box.top) box.top = y;
        if (y > box.bottom) box.bottom = y;
      }
    }
  }
  if (!box) return null;
  return { left: box.left / img.mm, top: box.top / img.mm, right: (box.right + 1) / img.mm, bottom: (box.bottom + 1) / img.mm };
}

/** The fonts of the file: [{ name, embedded }]. */
export function fonts(file) {
  const lines = run('pdffonts', [file]).split('\n').slice(2).filter((l) => l.trim() !== '');
  // name, type (one or more words), encoding, emb, sub, uni, object number, generation
  return lines.map((l) => {
    const cols = l.trim().split(/\s+/);
    return { name: cols[0], embedded: cols[cols.length - 5] === 'yes' };
  });
}

/** How many raster images the file holds. */
export function imageCount(file) {
  return run('pdfimages', ['-list', file]).split('\n').slice(2).filter((l) => l.trim() !== '').length;
}

function readPgm(path) {
  const pgm = readFileSync(path);
  // P5 header: magic, width, height, maximum, each followed by one blank.
  let pos = 0;
  const fields = [];
  while (fields.length < 4) {
    while (/\s/.test(String.fromCharCode(pgm[pos]))) pos++;
    const start = pos;
    while (!/\s/.test(String.fromCharCode(pgm[pos]))) pos++;
    fields.push(pgm.toString('latin1', start, pos));
  }
  pos++;
  const width = Number(fields[1]);
  const height = Number(fields[2]);
  return { width, height, data: pgm.subarray(pos, pos + width * height) };
}

/**
 * Every page rendered in grey at `dpi`: [{ width, height, data (a byte per
 * pixel, 0 is black), mm (pixels per millimetre) }].
 */
export function renderPages(file, dpi = 100, { page } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'stralo-pdf-'));
  try {
    const only = page ? ['-f', String(page), '-l', String(page)] : [];
    execFileSync('pdftoppm', ['-r', String(dpi), '-gray', ...only, file, join(dir, 'page')]);
    return readdirSync(dir)
      .filter((f) => f.endsWith('.pgm'))
      .sort((a, b) => Number(/(\d+)\.pgm$/.exec(a)[1]) - Number(/(\d+)\.pgm$/.exec(b)[1]))
      .map((f) => ({ ...readPgm(join(dir, f)), mm: dpi / 25.4 }));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
