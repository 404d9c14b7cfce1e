// The sites of an exchange file's JSON document, each parsed only as it is
// reached: the document's UTF-8 bytes are scanned once for where each site
// of the list of sites begins and ends, and the rest of the document, with
// that list left empty, is parsed on its own. A large file is thus held as
// its bytes alone, never as text of the whole nor parsed whole beside the
// records read from it. A document of any other shape (no such list, a key
// written with escapes) is parsed whole, as before. Every byte that JSON's
// structure is made of is ASCII, and no byte of a longer UTF-8 sequence is,
// so the scan reads the bytes as a parse reads the characters.

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const COMMA = 0x2c;
const COLON = 0x3a;
const OPEN_BRACE = 0x7b;
const CLOSE_BRACE = 0x7d;
const OPEN_BRACKET = 0x5b;
const CLOSE_BRACKET = 0x5d;

const utf8 = new TextDecoder();

/** The text of a part of the bytes. */
export const textOf = (t: Uint8Array, start = 0, end = t.length): string => utf8.decode(t.subarray(start, end));

const isSpace = (c: number): boolean => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09;

function skipSpace(t: Uint8Array, i: number): number {
  while (i < t.length && isSpace(t[i])) i++;
  return i;
}

/** Just past the closing quote of the string that opens at `i`; -1 when it never closes. */
function stringEnd(t: Uint8Array, i: number): number {
  for (i++; i < t.length; i++) {
    const c = t[i];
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
function valueEnd(t: Uint8Array, i: number): number {
  const first = t[i];
  if (first === QUOTE) return stringEnd(t, i);
  if (first === OPEN_BRACE || first === OPEN_BRACKET) {
    let depth = 0;
    for (; i < t.length; i++) {
      const c = t[i];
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
    const c = t[i];
    if (c === COMMA || c === CLOSE_BRACKET || c === CLOSE_BRACE || isSpace(c)) break;
    i++;
  }
  return i;
}

/**
 * The entries of the list that opens at `i`, each as its start and end, as
 * the list's separators tell them; returns at the end whether every entry
 * was separated as JSON separates them.
 */
function* listEntries(t: Uint8Array, i: number): Generator<[number, number], boolean> {
  i = skipSpace(t, i + 1);
  let first = true;
  while (t[i] !== CLOSE_BRACKET) {
    if (!first) {
      if (t[i] !== COMMA) return false;
      i = skipSpace(t, i + 1);
    }
    first = false;
    const end = valueEnd(t, i);
    if (end <= i) return false;
    yield [i, end];
    i = skipSpace(t, end);
  }
  return true;
}

/** A member of an object: its key as written (escapes left in) and where its value stands. */
interface Member {
  key: string;
  at: number;
  end: number;
}

/**
 * The members of the object that opens at `i`, as its separators tell them;
 * returns at the end whether the object was walked to its close without a
 * fault. What lies inside a value is left for its parse to judge.
 */
function* objectMembers(t: Uint8Array, i: number): Generator<Member, boolean> {
  i = skipSpace(t, i + 1);
  while (t[i] !== CLOSE_BRACE) {
    if (t[i] !== QUOTE) return false;
    const keyEnd = stringEnd(t, i);
    if (keyEnd < 0) return false;
    const key = textOf(t, i + 1, keyEnd - 1);
    i = skipSpace(t, keyEnd);
    if (t[i] !== COLON) return false;
    i = skipSpace(t, i + 1);
    const end = valueEnd(t, i);
    if (end <= i) return false;
    yield { key, at: i, end };
    i = skipSpace(t, end);
    if (t[i] === COMMA) i = skipSpace(t, i + 1);
    else if (t[i] !== CLOSE_BRACE) return false;
  }
  return true;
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
export function siteSpans(t: Uint8Array): SiteSpans | null {
  const i = skipSpace(t, 0);
  if (t[i] !== OPEN_BRACE) return null;
  let list: { start: number; end: number; spans: number[] } | null = null;
  const members = objectMembers(t, i);
  let member = members.next();
  for (; !member.done; member = members.next()) {
    const { key, at, end } = member.value;
    // A key with escapes may read "sites" once parsed.
    if (key.includes('\\')) return null;
    if (key !== 'sites' || t[at] !== OPEN_BRACKET) continue;
    const spans: number[] = [];
    const entries = listEntries(t, at);
    let entry = entries.next();
    for (; !entry.done; entry = entries.next()) spans.push(...entry.value);
    if (!entry.value) return null;
    list = { start: at, end, spans };
  }
  if (!member.value || list === null) return null;
  return { rest: textOf(t, 0, list.start) + '[]' + textOf(t, list.end), spans: list.spans };
}

/**
 * What the site entry that starts at `start` says of itself without being
 * parsed: its id (a string, else undefined) and how many boreholes it
 * lists. The size of an import, told before any site of it is read; a
 * broken entry says what it can, and its parse then fails the import.
 */
export function siteShape(t: Uint8Array, start: number): { id: unknown; boreholes: number } {
  let id: unknown;
  let boreholes = 0;
  const i = skipSpace(t, start);
  if (t[i] !== OPEN_BRACE) return { id, boreholes };
  // A repeated key counts as its last, as in a parse.
  for (const { key, at, end } of objectMembers(t, i)) {
    const first = t[at];
    if (key === 'id') id = first === QUOTE ? (JSON.parse(textOf(t, at, end)) as string) : undefined;
    else if (key === 'boreholes') boreholes = first === OPEN_BRACKET ? [...listEntries(t, at)].length : 0;
  }
  return { id, boreholes };
}
