// The sites of an exchange file's JSON document, each parsed only as it is
// reached: the text is scanned once for where each site of the list of sites
// begins and ends, and the rest of the document, with that list left empty,
// is parsed on its own. A large file is thus never held parsed whole beside
// its text and the records read from it. A document of any other shape (no
// such list, a key written with escapes) is parsed whole, as before.

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const COLON = 0x3a;
const OPEN_BRACE = 0x7b;
const CLOSE_BRACE = 0x7d;
const OPEN_BRACKET = 0x5b;
const CLOSE_BRACKET = 0x5d;

const isSpace = (c: number): boolean => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09;

function skipSpace(t: string, i: number): number {
  while (i < t.length && isSpace(t.charCodeAt(i))) i++;
  return i;
}

/** Just past the closing quote of the string that opens at `i`; -1 when it never closes. */
function stringEnd(t: string, i: number): number {
  for (i++; i < t.length; i++) {
    const c = t.charCodeAt(i);
    if (c === BACKSLASH) i++;
    else if (c === QUOTE) return i + 1;
  }
  return -1;
}

/**
 * Just past the value that starts at `i`: a string, an object or a list to
 * the close that ends its nesting (whether the brackets match is for its own
 * parse to tell), else a bare word or number up to the next separator; -1
 * when it never ends.
 */
function valueEnd(t: string, i: number): number {
  const first = t.charCodeAt(i);
  if (first === QUOTE) return stringEnd(t, i);
  if (first === OPEN_BRACE || first === OPEN_BRACKET) {
    let depth = 0;
    for (; i < t.length; i++) {
      const c = t.charCodeAt(i);
      if (c === QUOTE) {
        const end = stringEnd(t, i);
        if (end < 0) return -1;
        i = end - 1;
      } else if (c === OPEN_BRACE || c === OPEN_BRACKET) depth++;
      else if ((c === CLOSE_BRACE || c === CLOSE_BRACKET) && --depth === 0) return i + 1;
    }
    return -1;
  }
  while (i < t.length) {
    const c = t.charCodeAt(i);
    if (c === COMMA || c === CLOSE_BRACKET || c === CLOSE_BRACE || isSpace(c)) break;
    i++;
  }
  return i;
}

/** Where the list of sites stands in a document, and where each of its entries does. */
export interface SiteSpans {
  /** The document with its (last) list of sites left empty. */
  rest: string;
  /** Start and end of each entry of the list, in pairs. */
  spans: number[];
}

/**
 * Finds the list of sites of a document `{..., "sites": [...], ...}` without
 * parsing it: null when the document is not of that plain shape. Where the
 * key repeats, the last list counts, as in a parse of the whole. Every entry
 * is separated as JSON separates them; what lies inside an entry, and
 * everything outside the list, is left for their parses to judge.
 */
export function siteSpans(t: string): SiteSpans | null {
  let i = skipSpace(t, 0);
  if (t.charCodeAt(i) !== OPEN_BRACE) return null;
  i = skipSpace(t, i + 1);
  let list: { start: number; end: number; spans: number[] } | null = null;
  while (t.charCodeAt(i) !== CLOSE_BRACE) {
    if (t.charCodeAt(i) !== QUOTE) return null;
    const keyEnd = stringEnd(t, i);
    if (keyEnd < 0) return null;
    const key = t.slice(i + 1, keyEnd - 1);
    // A key with escapes may read "sites" once parsed.
    if (key.includes('\\')) return null;
    i = skipSpace(t, keyEnd);
    if (t.charCodeAt(i) !== COLON) return null;
    i = skipSpace(t, i + 1);
    if (key === 'sites' && t.charCodeAt(i) === OPEN_BRACKET) {
      const start = i;
      const spans: number[] = [];
      i = skipSpace(t, i + 1);
      while (t.charCodeAt(i) !== CLOSE_BRACKET) {
        if (spans.length > 0) {
          if (t.charCodeAt(i) !== COMMA) return null;
          i = skipSpace(t, i + 1);
        }
        const end = valueEnd(t, i);
        if (end <= i) return null;
        spans.push(i, end);
        i = skipSpace(t, end);
      }
      list = { start, end: i + 1, spans };
      i++;
    } else {
      const end = valueEnd(t, i);
      if (end <= i) return null;
      i = end;
    }
    i = skipSpace(t, i);
    if (t.charCodeAt(i) === COMMA) i = skipSpace(t, i + 1);
    else if (t.charCodeAt(i) !== CLOSE_BRACE) return null;
  }
  if (list === null) return null;
  return { rest: t.slice(0, list.start) + '[]' + t.slice(list.end), spans: list.spans };
}

/** How many entries the list that opens at `i` has, as its separators tell. */
function entryCount(t: string, i: number): number {
  let n = 0;
  i = skipSpace(t, i + 1);
  while (t.charCodeAt(i) !== CLOSE_BRACKET) {
    const end = valueEnd(t, i);
    if (end <= i) break;
    n++;
    i = skipSpace(t, end);
    if (t.charCodeAt(i) !== COMMA) break;
    i = skipSpace(t, i + 1);
  }
  return n;
}

/**
 * What the site entry between `start` and `end` says of itself without
 * being parsed: its id (a string, else undefined) and how many boreholes
 * it lists. The size of an import, told before any site of it is read; a
 * broken entry says what it can, and its parse then fails the import.
 */
export function siteShape(t: string, start: number, end: number): { id: unknown; boreholes: number } {
  let id: unknown;
  let boreholes = 0;
  let i = skipSpace(t, start);
  if (t.charCodeAt(i) !== OPEN_BRACE) return { id, boreholes };
  i = skipSpace(t, i + 1);
  while (i < end && t.charCodeAt(i) === QUOTE) {
    const keyEnd = stringEnd(t, i);
    if (keyEnd < 0 || keyEnd > end) break;
    const key = t.slice(i + 1, keyEnd - 1);
    i = skipSpace(t, keyEnd);
    if (t.charCodeAt(i) !== COLON) break;
    i = skipSpace(t, i + 1);
    const valueAt = i;
    const first = t.charCodeAt(i);
    const valueStop = valueEnd(t, i);
    if (valueStop <= i || valueStop > end) break;
    // A repeated key counts as its last, as in a parse.
    if (key === 'id') id = first === QUOTE ? (JSON.parse(t.slice(valueAt, valueStop)) as string) : undefined;
    else if (key === 'boreholes') boreholes = first === OPEN_BRACKET ? entryCount(t, valueAt) : 0;
    i = skipSpace(t, valueStop);
    if (t.charCodeAt(i) !== COMMA) break;
    i = skipSpace(t, i + 1);
  }
  return { id, boreholes };
}
