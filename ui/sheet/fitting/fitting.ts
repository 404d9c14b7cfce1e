// Text fitting for the log sheet: line breaking by measured width, stacking of
// free texts in a column, short texts centred in a depth interval, and column
// headings. Nothing is cached: everything is re-run on every change.

import type { ColumnBox } from '../geometry';
import type { Measure } from './measure';
import { inFace } from './measure';

/** Inner inset of a text block on every side (mm). */
const BLOCK_INSET = 0.8;
/** Gap between a pushed-down block and the end of the one above it (mm). */
const BLOCK_GAP = 0.6;
/** A text starting further below its interval top than this gets a leader (mm). */
const LEADER_THRESHOLD = 2.2;
/** Horizontal run of a leader line (mm). */
const LEADER_RUN = 1.6;
/** How much further right the description column draws a text that has a leader (mm). */
export const LEADER_INDENT = 1.4;
/** A block reaching closer than this to its interval bottom overflows (mm). */
const OVERFLOW_MARGIN = 0.2;
/** Rounding slack for counting lines that fit (mm). */
const FIT_EPS = 1e-9;
/** Share of the font size from a line's top to its baseline. */
export const BASELINE = 0.82;
/** Most lines a column heading shows. */
const MAX_HEADING_LINES = 4;
const ELLIPSIS = '…';

/** A line from the top of a block's interval to the start of its text (mm). */
export interface Leader {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

/** One free text laid out in a column. */
export interface TextBlock {
  /** The key of the input block (its layer's or remark's id). */
  key: string;
  lines: string[];
  /** Top of the first line (mm). */
  y: number;
  leader: Leader | null;
  /** Some lines were dropped. */
  clipped: boolean;
  /** The drawn lines reach below the block's own interval bottom − 0.2 mm. */
  overflows: boolean;
  /** The measured width of each line (mm). */
  widths: number[];
  /** The top of each line (mm): one pitch apart, but below a band the lines skip. */
  tops: number[];
  /** Where the block ends: below its last line (mm). */
  end: number;
}

/** A band across a column that no line of text may cross, such as the words of a mark drawn there (mm). */
export interface TextBand {
  top: number;
  bottom: number;
}

/** One text to stack: its interval on the page (mm) and its text. */
export interface TextBlockInput {
  key: string;
  top: number;
  bottom: number;
  text: string;
}

/** A line of an interval text: x is the column centre, y the baseline, width as measured (mm). */
export interface FittedLine {
  text: string;
  x: number;
  y: number;
  width: number;
}

const WHITE_SPACE = /\s+/;

const HIGH_SURROGATE = /[\ud800-\udbff]/;

function isHighSurrogate(c: number): boolean {
  return c >= 0xd800 && c <= 0xdbff;
}

/**
 * The largest count k in 0..max for which `fits(k)` holds, for a test that
 * holds up to some count and fails beyond it (widths of ever longer heads
 * only grow). Counts are probed around `guess`: doubling away from it until
 * the answer is bracketed, then bisecting, so finding k costs about
 * 2 log2 k probes, and a guess near k costs a few.
 */
export function longestFitting(max: number, fits: (k: number) => boolean, guess: number): number {
  if (max <= 0) return 0;
  let probe = Math.min(max, Math.max(1, Math.round(guess)));
  // lo fits (0 always counts as fitting); hi is the least count known not to.
  let lo = 0;
  let hi = max + 1;
  if (fits(probe)) {
    lo = probe;
    for (let step = Math.max(1, probe); lo < max; step *= 2) {
      probe = Math.min(max, lo + step);
      if (!fits(probe)) {
        hi = probe;
        break;
      }
      lo = probe;
    }
  } else {
    hi = probe;
    for (let step = 1; hi - step > 0; step *= 2) {
      probe = hi - step;
      if (fits(probe)) {
        lo = probe;
        break;
      }
      hi = probe;
    }
  }
  while (hi - lo > 1) {
    const mid = lo + ((hi - lo) >> 1);
    if (fits(mid)) lo = mid;
    else hi = mid;
  }
  return lo;
}

/** Characters probed first when a word's fit is unknown: most words are shorter, so they are measured once. */
const FIRST_PROBE = 24;

/**
 * Places a word at the start of a line: while it is wider than the line and
 * longer than one character, its longest head that still fits with a hyphen
 * (at least one character) goes out as a line of its own. Returns the rest,
 * which fits or is one character, and its width. Characters are code points,
 * so a character outside the basic plane is never cut in half.
 *
 * Only heads of about a line's length are ever measured, each search starts
 * from the length of the head before, and the search is by bisection, so a
 * word costs in proportion to its length whatever that is.
 */
function placeWord(
  word: string,
  maxWidth: number,
  size: number,
  measure: Measure,
  emit: (line: string, width: number) => boolean,
): [rest: string, width: number, done: boolean] {
  if (word.length <= FIRST_PROBE) {
    const w = measure(word, size);
    if (w <= maxWidth || !longerThanOneChar(word)) return [word, w, false];
  }
  // Counted in code points only where the word holds a pair; slices of a plain word cost nothing.
  const chars = HIGH_SURROGATE.test(word) ? Array.from(word) : null;
  const count = chars ? chars.length : word.length;
  let pos = 0;
  let guess = FIRST_PROBE;
  for (;;) {
    const left = count - pos;
    const head = (k: number, suffix: string) =>
      (chars ? chars.slice(pos, pos + k).join('') : word.slice(pos, pos + k)) + suffix;
    let width = NaN;
    const measured = (k: number, suffix: string) => {
      width = measure(head(k, suffix), size);
      return width <= maxWidth;
    };
    // How much of the rest fits on a line without a hyphen; all of it ends the word.
    const plain = longestFitting(left, (k) => measured(k, ''), guess);
    if (plain === left) return [head(left, ''), measure(head(left, ''), size), false];
    if (left <= 1) return [head(left, ''), measure(head(left, ''), size), false];
    // With the hyphen the head is at most as long, and usually a character or two shorter.
    const k = Math.max(1, longestFitting(Math.min(plain, left - 1), (n) => measured(n, '-'), plain));
    const line = head(k, '-');
    if (emit(line, measure(line, size))) return ['', 0, true];
    pos += k;
    guess = Math.max(plain, 1);
  }
}

/** More than one character (a surrogate pair counts as one). */
function longerThanOneChar(word: string): boolean {
  return word.length > 2 || (word.length === 2 && !isHighSurrogate(word.charCodeAt(0)));
}

/**
 * Greedy line breaking by measured width. Paragraphs (line feeds) start new
 * lines; words are joined by one blank whatever white space separated them; a
 * word wider than the line is broken with hyphens on lines of its own, and a
 * single character wider than the line stays whole.
 */
export function wrapText(text: string, maxWidth: number, size: number, measure: Measure): string[] {
  return wrapLines(text, maxWidth, size, measure, Infinity).lines;
}

/** Lines with the width each was measured at (mm). */
interface MeasuredLines {
  lines: string[];
  widths: number[];
}

/**
 * The first `maxLines` lines of `wrapText`. Greedy breaking never revisits a
 * line, so stopping early gives exactly the head of the full result while
 * sparing the measurements of lines that would be dropped anyway.
 *
 * A line takes the longest run of following words that still fits. Widths
 * only grow as words are appended, so instead of measuring the line after
 * every word, the run is guessed from the width per character measured so
 * far and then confirmed by measuring it and the run one word longer (and
 * corrected word by word when the guess was off). The lines are those of
 * word-by-word filling; a long description costs about three measurements per
 * line instead of one per word.
 */
function wrapLines(text: string, maxWidth: number, size: number, measure: Measure, maxLines: number): MeasuredLines {
  const out: MeasuredLines = { lines: [], widths: [] };
  if (!(maxLines > 0)) return out;
  const emit = (line: string, width: number): boolean => {
    out.lines.push(line);
    out.widths.push(width);
    return out.lines.length >= maxLines;
  };
  for (const paragraph of text.split('\n')) {
    // Splitting at white space leaves empty pieces only at the ends.
    const words = paragraph.split(WHITE_SPACE).filter((w) => w !== '');
    let line = '';
    let lineW = 0;
    let j = 0;
    while (j < words.length) {
      if (line === '') {
        // A word too wide for a line of its own is broken with hyphens.
        const [rest, w, done] = placeWord(words[j++], maxWidth, size, measure, emit);
        if (done) return out;
        line = rest;
        lineW = w;
        continue;
      }
      const [count, width] = longestRun(line, lineW, words, j, maxWidth, size, measure);
      if (count > 0) {
        line = joinRun(line, words, j, count);
        lineW = width;
        j += count;
      }
      // Unless the paragraph is used up, the next word did not fit behind the line.
      if (j < words.length) {
        if (emit(line, lineW)) return out;
        line = '';
        lineW = 0;
      }
    }
    if (emit(line, lineW)) return out;
  }
  return out;
}

/** The line with the `count` words from index j appended, one blank before each. */
function joinRun(line: string, words: readonly string[], j: number, count: number): string {
  let s = line;
  for (let k = j; k < j + count; k++) s += ' ' + words[k];
  return s;
}

/**
 * How many of the words from index j fit behind a non-empty line of measured
 * width lineW, and the width of the line with them.
 */
function longestRun(
  line: string,
  lineW: number,
  words: readonly string[],
  j: number,
  maxWidth: number,
  size: number,
  measure: Measure,
): [count: number, width: number] {
  const available = words.length - j;
  // Guess from the width per code unit of the line so far.
  const perUnit = lineW / line.length;
  let guess = 0;
  let estimate = lineW;
  while (guess < available) {
    estimate += (words[j + guess].length + 1) * perUnit;
    if (!(estimate <= maxWidth)) break;
    guess++;
  }
  if (guess === 0) guess = 1;

  const widthOf = (count: number): number => measure(joinRun(line, words, j, count), size);
  let w = widthOf(guess);
  if (w <= maxWidth) {
    // Grow while the next word still fits.
    let count = guess;
    while (count < available) {
      const longer = widthOf(count + 1);
      if (!(longer <= maxWidth)) break;
      count++;
      w = longer;
    }
    return [count, w];
  }
  // Shrink until the run fits; no word at all when even one does not.
  for (let count = guess - 1; count > 0; count--) {
    w = widthOf(count);
    if (w <= maxWidth) return [count, w];
  }
  return [0, lineW];
}

/** Broken texts per measurer; a text is broken again only when it, its room or its measurer changed. */
const brokenTexts = new WeakMap<Measure, Map<string, Readonly<MeasuredLines>>>();
const BROKEN_TEXTS_LIMIT = 5_000;

/**
 * wrapLines, remembered: the free texts of a page (descriptions, remarks)
 * are laid out again whenever one of them changes, and a keystroke changes
 * one. The answer is shared: callers copy before they change it.
 */
function rememberedLines(text: string, maxWidth: number, size: number, measure: Measure, maxLines: number): Readonly<MeasuredLines> {
  let texts = brokenTexts.get(measure);
  if (!texts) brokenTexts.set(measure, (texts = new Map()));
  const key = `${maxWidth}|${size}|${maxLines}|${text}`;
  let lines = texts.get(key);
  if (!lines) {
    if (texts.size >= BROKEN_TEXTS_LIMIT) texts.clear();
    lines = wrapLines(text, maxWidth, size, measure, maxLines);
    Object.freeze(lines.lines);
    Object.freeze(lines.widths);
    texts.set(key, lines);
  }
  return lines;
}

/**
 * The last kept line of a cut text, shortened to make room for "…": a last
 * word of up to three characters goes with the blanks before it, otherwise
 * the last three characters go.
 */
export function ellipsize(line: string): string {
  const cut = line.lastIndexOf(' ');
  const lastWord = line.slice(cut + 1);
  if (Array.from(lastWord).length <= 3) {
    return line.slice(0, Math.max(0, cut)).replace(/ +$/, '') + ELLIPSIS;
  }
  return Array.from(line).slice(0, -3).join('') + ELLIPSIS;
}

/**
 * Stacks free texts in a column. With leaders on, a text may run down to the
 * lower limit and pushes the following texts below its end, each tied to its
 * interval top by a leader line; with leaders off each text is cut at its own
 * interval's bottom. Cut texts end in "…". A text that gets a leader is
 * broken `leaderIndent` narrower, the room its drawing moves it right by.
 * Lines skip the `band` (the end-of-borehole words), going on below it.
 */
export function layoutTextBlocks(
  blocks: readonly TextBlockInput[],
  x: number,
  width: number,
  size: number,
  pitch: number,
  lowerLimit: number,
  leaders: boolean,
  measure: Measure,
  leaderIndent = 0,
  band: TextBand | null = null,
): TextBlock[] {
  const result: TextBlock[] = [];
  let previousEnd = -Infinity;
  // A line crossing the band goes below it, and so do the lines after it.
  const clear = (t: number) => (band && t + size > band.top + FIT_EPS && t < band.bottom - FIT_EPS ? band.bottom : t);
  for (let i = 0; i < blocks.length; i++) {
    const block = blocks[i];
    const start = block.top + BLOCK_INSET;
    const y = clear(leaders && i > 0 ? Math.max(start, previousEnd + BLOCK_GAP) : start);
    const limit = leaders ? lowerLimit : Math.min(lowerLimit, block.bottom);

    // The tops of the lines that fit above the limit; the first needs the
    // font size in height, each further one a pitch.
    const room: number[] = [];
    for (let t = y; t + size <= limit + FIT_EPS; t = clear(t + pitch)) room.push(t);
    const fit = room.length;
    // Whether the text gets a leader is known before it is broken into lines.
    const pushed = leaders && y - block.top > LEADER_THRESHOLD;
    const lineWidth = width - 2 * BLOCK_INSET - (pushed ? leaderIndent : 0);
    // Every text wraps to at least one line, so a block with room for none
    // is clipped without measuring it; otherwise one line beyond the room
    // tells whether anything was dropped.
    const wrapped = fit > 0 ? rememberedLines(block.text, lineWidth, size, measure, fit + 1) : { lines: [], widths: [] };
    let { lines, widths } = wrapped;
    const clipped = fit > 0 ? lines.length > fit : true;
    if (clipped) {
      lines = lines.slice(0, fit);
      widths = widths.slice(0, fit);
      if (lines.length > 0) {
        const last = ellipsize(lines[lines.length - 1]);
        lines[lines.length - 1] = last;
        widths[widths.length - 1] = measure(last, size);
      }
    }

    const tops = room.slice(0, lines.length);
    const end = lines.length > 0 ? tops[tops.length - 1] + pitch : y;
    previousEnd = end;
    const leader =
      pushed && lines.length > 0 ? { x1: x, y1: block.top, x2: x + LEADER_RUN, y2: y + pitch * 0.55 } : null;
    result.push({ key: block.key, lines, y, leader, clipped, overflows: end > block.bottom - OVERFLOW_MARGIN, widths, tops, end });
  }
  return result;
}

/**
 * A short text centred in a depth interval of a column: as many lines as the
 * interval holds (no ellipsis), centred vertically but never closer than
 * 0.3 mm to the interval top.
 */
export function fitIntervalText(
  text: string,
  column: Pick<ColumnBox, 'x' | 'w'>,
  y1: number,
  y2: number,
  size: number,
  measure: Measure,
): FittedLine[] {
  const pitch = size * 1.2;
  const room = Math.floor((y2 - y1 - 0.4) / pitch + FIT_EPS);
  const { lines, widths } = wrapLines(text, column.w - 1.2, size, measure, room > 0 ? room : 0);
  const h = lines.length * pitch;
  const top = y1 + Math.max(0.3, (y2 - y1 - h) / 2);
  const x = column.x + column.w / 2;
  return lines.map((line, i) => ({ text: line, x, y: top + i * pitch + BASELINE * size, width: widths[i] }));
}

/** The lines of a column title in the heading band, measured bold as drawn: at most four, no ellipsis. */
export function headingLines(
  title: string,
  column: Pick<ColumnBox, 'w'>,
  fontSize: number,
  measure: Measure,
): string[] {
  return wrapLines(title, column.w - 1, fontSize * 0.92, inFace(measure, 'bold'), MAX_HEADING_LINES).lines;
}

/** A single line fitted to a width: its text (cut or whole), the size to draw it at and its measured width. */
export interface FittedText {
  text: string;
  size: number;
  width: number;
}

/** Sizes are written with three decimals; a fitted size is rounded down to them. */
const SIZE_STEP = 1000;

/**
 * A single line of text fitted to `maxWidth`: drawn at `size` when it fits;
 * otherwise at the smaller size that fits, but not below `minScale` × `size`;
 * and when it does not fit even then, cut at that size with "…" at the end.
 * Nothing at all when not even "…" fits.
 */
export function fitLine(text: string, maxWidth: number, size: number, measure: Measure, minScale = 0.7): FittedText {
  const width = measure(text, size);
  if (width <= maxWidth) return { text, size, width };
  const smallest = Math.ceil(size * minScale * SIZE_STEP) / SIZE_STEP;
  if (maxWidth > 0) {
    // Text widths grow with the size almost in proportion; step down until it fits.
    let s = Math.floor(((size * maxWidth) / width) * SIZE_STEP) / SIZE_STEP;
    for (let tries = 0; tries < 4 && s >= smallest; tries++) {
      const w = measure(text, s);
      if (w <= maxWidth) return { text, size: s, width: w };
      s = Math.floor(((s * maxWidth) / w) * 0.999 * SIZE_STEP) / SIZE_STEP;
    }
  }
  const cut = cutToWidth(text, maxWidth, smallest, measure);
  return { text: cut, size: smallest, width: cut ? measure(cut, smallest) : 0 };
}

/**
 * The longest head of the text (whole characters, trailing blanks dropped)
 * that fits the width with "…" after it; "" when not even "…" fits.
 */
function cutToWidth(text: string, maxWidth: number, size: number, measure: Measure): string {
  const chars = Array.from(text);
  const withEllipsis = (k: number) => chars.slice(0, k).join('').replace(/\s+$/, '') + ELLIPSIS;
  if (!(measure(ELLIPSIS, size) <= maxWidth)) return '';
  // Wider heads never fit where a narrower one did not; the search measures only heads of about the kept length.
  const kept = longestFitting(chars.length - 1, (k) => measure(withEllipsis(k), size) <= maxWidth, FIRST_PROBE);
  return withEllipsis(kept);
}

/**
 * A number fitted to `maxWidth`: drawn at `size` when it fits, otherwise at
 * whatever smaller size it needs. A number is never cut, since a cut number
 * reads as a different one.
 */
export function fitNumber(text: string, maxWidth: number, size: number, measure: Measure): FittedText {
  let width = measure(text, size);
  // A measurer that gives no width (no canvas) leaves nothing to fit by.
  if (width <= maxWidth || !Number.isFinite(width)) return { text, size, width };
  let s = size;
  // Text widths grow with the size almost in proportion: a few steps reach a fit.
  for (let first = true; s > 1 / SIZE_STEP && !(width <= maxWidth); first = false) {
    const next = maxWidth > 0 ? Math.floor(((s * maxWidth) / width) * (first ? 1 : 0.999) * SIZE_STEP) / SIZE_STEP : 0;
    s = Math.max(1 / SIZE_STEP, Math.min(next, s - 1 / SIZE_STEP));
    width = measure(text, s);
  }
  return { text, size: s, width };
}

/** A one-line label of a column: the top of its text and its height (mm); left and right only where labels of one column stand at different places across it. */
export interface LabelBox {
  top: number;
  height: number;
  left?: number;
  right?: number;
}

/** Gap between labels that had to be moved apart (mm). */
const LABEL_GAP = 0.3;
/** Overlaps smaller than this are rounding, not overlaps (mm). */
const LABEL_EPS = 1e-6;

function across(a: LabelBox, b: LabelBox): boolean {
  if (a.left === undefined || a.right === undefined || b.left === undefined || b.right === undefined) return true;
  return Math.min(a.right, b.right) - Math.max(a.left, b.left) > LABEL_EPS;
}

/**
 * The tops of the labels of one column, moved apart where they would overlap:
 * in depth order (equal tops keep input order) each label that runs into one
 * above it is stacked below it; labels pushed past `maxBottom` move back up,
 * stacked above the ones below them. Labels that overlap nothing keep their
 * place. Tops come back in input order.
 */
export function spreadLabels(labels: readonly LabelBox[], maxBottom: number, gap = LABEL_GAP): number[] {
  const tops = labels.map((l) => l.top);
  const order = labels.map((_, i) => i).sort((a, b) => labels[a].top - labels[b].top || a - b);
  const placed: number[] = [];
  let pastBottom = false;
  for (const i of order) {
    const h = labels[i].height;
    let t = tops[i];
    // Stack below every earlier label of the same place that it runs into; a
    // move can run into another one, so look again until nothing is hit.
    for (let moved = true; moved; ) {
      moved = false;
      for (const j of placed) {
        if (!across(labels[i], labels[j])) continue;
        // Closer than the gap counts as touching.
        if (tops[j] < t + h + gap - LABEL_EPS && t < tops[j] + labels[j].height + gap - LABEL_EPS) {
          t = tops[j] + labels[j].height + gap;
          moved = true;
        }
      }
    }
    tops[i] = t;
    placed.push(i);
    if (t + h > maxBottom + LABEL_EPS) pastBottom = true;
  }
  if (!pastBottom) return tops;
  // From the bottom up: nothing below the limit, nothing over a later label.
  for (let k = order.length - 1; k >= 0; k--) {
    const i = order[k];
    const h = labels[i].height;
    let t = Math.min(tops[i], maxBottom - h);
    for (let moved = true; moved; ) {
      moved = false;
      for (let m = k + 1; m < order.length; m++) {
        const j = order[m];
        if (across(labels[i], labels[j]) && tops[j] < t + h + gap - LABEL_EPS && t < tops[j] + labels[j].height + gap - LABEL_EPS) {
          t = tops[j] - gap - h;
          moved = true;
        }
      }
    }
    tops[i] = t;
  }
  return tops;
}

/** Where a symbol of a column stands: the x of its centre and the y of its tip (mm). */
export interface SymbolPlace {
  x: number;
  y: number;
}

/**
 * Places of symbols of one column whose tips stand at depths `ys` (mm), each
 * `width` wide and reaching `height` above its tip. A symbol that overlaps
 * nothing keeps the column's `centre` and its depth. Symbols that would
 * overlap stand side by side at full size, centred on `centre`, as many as
 * the column's `room` takes, and the others in rows above them. A tip never
 * goes below its depth: where rows above would leave the column's `top`,
 * the group stands in one row at its depths instead, spread across the room
 * and closer together where it must. Places come back in input order.
 */
export function symbolPlaces(ys: readonly number[], centre: number, width: number, height: number, room: number,
  top = -Infinity, gap = 0.4): SymbolPlace[] {
  const places: SymbolPlace[] = ys.map((y) => ({ x: centre, y }));
  const order = ys.map((_, i) => i).sort((a, b) => ys[a] - ys[b] || a - b);
  const perRow = Math.max(1, Math.floor((room + gap + LABEL_EPS) / (width + gap)));
  const placed: SymbolPlace[] = [];
  const hits = (p: SymbolPlace, q: SymbolPlace) =>
    Math.abs(p.x - q.x) < width + gap - LABEL_EPS && p.y - height < q.y + gap - LABEL_EPS && q.y - height < p.y + gap - LABEL_EPS;
  // Moves a symbol up past every placed one it runs into.
  const settle = (p: SymbolPlace) => {
    for (let moved = true; moved; ) {
      moved = false;
      for (const q of placed) {
        if (!hits(p, q)) continue;
        p.y = q.y - height - gap;
        moved = true;
      }
    }
  };
  let start = 0;
  while (start < order.length) {
    let end = start + 1;
    // A group runs on while each next symbol reaches into the previous one.
    while (end < order.length && ys[order[end]] - ys[order[end - 1]] < height + gap - LABEL_EPS) end++;
    const group = order.slice(start, end);
    const across = Math.min(group.length, perRow);
    const xs = group.map((_, k) => centre + ((k % across) - (across - 1) / 2) * (width + gap));
    const base = placed.length;
    group.forEach((i, k) => {
      const p = { x: xs[k], y: ys[i] };
      settle(p);
      places[i] = p;
      placed.push(p);
    });
    if (!group.every((i) => places[i].y - height >= top - LABEL_EPS)) {
      // One row at their own depths, sideways: the step shrinks until all stand within the room.
      const step = group.length > 1 ? Math.min(width + gap, Math.max(0, room - width) / (group.length - 1)) : 0;
      placed.length = base;
      group.forEach((i, k) => {
        places[i] = { x: centre + (k - (group.length - 1) / 2) * step, y: ys[i] };
        placed.push(places[i]);
      });
    }
    start = end;
  }
  return places;
}

/**
 * The tops of labels that each belong beside one depth, where a label may
 * move from its place by at most `reach` (mm): in depth order each label
 * stacks below the one before, and where it would move further than that it
 * takes the place of the one before if that one was itself moved (so a dense
 * run shows its first and its last), or is left out. No label runs past
 * `maxBottom`. Returns each label's top, or null for a label left out, in
 * input order.
 */
export function thinLabels(labels: readonly LabelBox[], minTop: number, maxBottom: number, reach: number,
  gap = LABEL_GAP): (number | null)[] {
  const tops: (number | null)[] = labels.map(() => null);
  const order = labels.map((_, i) => i).sort((a, b) => labels[a].top - labels[b].top || a - b);
  const kept: number[] = [];
  const natural = (i: number) => Math.max(minTop, labels[i].top);
  const place = (i: number): number | null => {
    const prev = kept[kept.length - 1];
    const below = prev === undefined ? -Infinity : (tops[prev] as number) + labels[prev].height + gap;
    const t = Math.min(Math.max(natural(i), below), maxBottom - labels[i].height);
    return t >= below - LABEL_EPS && Math.abs(t - natural(i)) <= reach + LABEL_EPS ? t : null;
  };
  for (const i of order) {
    let t = place(i);
    if (t === null && kept.length > 0) {
      // A label moved off its own place gives way to the next of its run.
      const prev = kept[kept.length - 1];
      const was = tops[prev] as number;
      if (was > natural(prev) + LABEL_EPS) {
        kept.pop();
        tops[prev] = null;
        t = place(i);
        if (t === null) {
          tops[prev] = was;
          kept.push(prev);
        }
      }
    }
    if (t === null) continue;
    tops[i] = t;
    kept.push(i);
  }
  return tops;
}
