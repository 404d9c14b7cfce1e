// The text of the JSON exchange file, made and read in parts: an export is
// written piece by piece from the records as they are, never as one text of
// the whole project, and an import hands its sites on in batches.
import type { Borehole, Site } from '../../records/records';
import type { Batch } from '../storage/storageAdapter';
import { existingSiteId, lettingGo, newBoreholeCount, readSites, SiteReadError } from '../siteReader';
import { siteShape, siteSpans, textOf } from './siteTexts';

export const EXPORT_VERSION = 2;

/**
 * The one size limit of exchange files, in bytes of the file: an export
 * that would pass it is refused, so every file the program writes can be
 * imported again. 1,000 boreholes of 200 layers each export to some 93 MB.
 */
export const MAX_EXCHANGE_BYTES = 256 * 1024 * 1024;
export const MAX_EXCHANGE_MB = MAX_EXCHANGE_BYTES / 1024 / 1024;
/** Nesting deeper than any exchange file needs is refused before parsing. */
export const MAX_IMPORT_DEPTH = 64;

/** Characters gathered into one piece of an export before it is handed on. */
export const PIECE_CHARS = 512 * 1024;

const indented = (text: string, by: string): string => text.replace(/\n/g, `\n${by}`);

// A site's text as it stands in the list of sites: made inside that list,
// whose opening and closing are then cut off, rather than made alone and
// indented afterwards in a second copy.
const SITE_HEAD = '{\n  "sites": [\n    '.length;
const SITE_TAIL = '\n  ]\n}'.length;
const siteText = (site: unknown): string => {
  const text = JSON.stringify({ sites: [site] }, null, 2);
  return text.slice(SITE_HEAD, text.length - SITE_TAIL);
};

/** The document's text up to the opening of its list of sites. */
export const DOCUMENT_HEAD = `{\n  "app": "Stralo",\n  "version": ${EXPORT_VERSION},\n  "sites": [`;

/** The document's text after its list of sites: the options and templates when given, then the closing brace. */
export function documentTail(rest: { options?: unknown; templates?: unknown } = {}): string {
  let tail = '';
  for (const key of ['options', 'templates'] as const) {
    if (rest[key] !== undefined) tail += `,\n  "${key}": ${indented(JSON.stringify(rest[key], null, 2), '  ')}`;
  }
  return `${tail}\n}`;
}

/**
 * The exchange file's text in pieces of about `pieceChars` characters:
 * joined, exactly `JSON.stringify({app, version, sites, options?,
 * templates?}, null, 2)`. Each site is turned into text only when the
 * pieces reach it.
 */
export function* documentPieces(
  sites: Iterable<unknown>,
  rest: { options?: unknown; templates?: unknown } = {},
  pieceChars = PIECE_CHARS,
): Generator<string> {
  let piece = DOCUMENT_HEAD;
  let first = true;
  for (const site of sites) {
    piece += `${first ? '' : ','}\n    ${siteText(site)}`;
    first = false;
    if (piece.length >= pieceChars) {
      yield piece;
      piece = '';
    }
  }
  piece += first ? ']' : '\n  ]';
  yield piece + documentTail(rest);
}

/** The deepest nesting of arrays and objects in a JSON text's UTF-8 bytes, counting stops past `limit`. */
export function jsonDepth(t: Uint8Array, limit = Infinity): number {
  let depth = 0;
  let deepest = 0;
  let inString = false;
  for (let i = 0; i < t.length; i++) {
    const c = t[i];
    if (inString) {
      if (c === 0x5c) i++; // backslash: skip the escaped character
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) inString = true;
    else if (c === 0x5b || c === 0x7b) {
      depth++;
      if (depth > deepest) {
        deepest = depth;
        if (deepest > limit) return deepest;
      }
    } else if (c === 0x5d || c === 0x7d) depth--;
  }
  return deepest;
}

export const tooLargeMessage = (): string => `soubor je příliš velký (nejvýše ${MAX_EXCHANGE_MB} MB)`;

/** The list of sites of an exchange file's bytes, a site at a time (see documentSiteList). */
export function exchangeSiteList(bytes: Uint8Array): SiteList {
  if (bytes.length > MAX_EXCHANGE_BYTES) throw new SiteReadError(tooLargeMessage());
  return documentSiteList(bytes);
}

const BYTE_ORDER_MARK = [0xef, 0xbb, 0xbf];

/** The document without a byte order mark, refused when nested deeper than any exchange file. */
function checkedBody(bytes: Uint8Array): Uint8Array {
  const body = BYTE_ORDER_MARK.every((b, i) => bytes[i] === b) ? bytes.subarray(BYTE_ORDER_MARK.length) : bytes;
  if (jsonDepth(body, MAX_IMPORT_DEPTH) > MAX_IMPORT_DEPTH) throw new SiteReadError('soubor je příliš hluboce vnořený');
  return body;
}

function sitesOf(doc: unknown): unknown[] {
  const sites = typeof doc === 'object' && doc !== null ? (doc as { sites?: unknown }).sites : undefined;
  if (!Array.isArray(sites)) throw new SiteReadError('soubor neobsahuje žádné lokality');
  return sites;
}

/** The entries of a document's list of sites, each parsed only as it is reached. */
export interface SiteList {
  /** How many entries the list has. */
  count: number;
  /** How many boreholes the sites not among `siteIds` list (see newBoreholeCount). */
  newBoreholes(siteIds: ReadonlySet<string>): number;
  /** Entries `from` to `to` as parsed, once, to be read: the list holds none of them afterwards. */
  take(from?: number, to?: number): Iterable<unknown>;
  /** The document with where its sites stand, when they are read a site at a time: another reader can go on from it. */
  document?: SpannedDocument;
}

/** A document's UTF-8 bytes and where each of its sites begins and ends, in pairs. */
export interface SpannedDocument {
  bytes: Uint8Array;
  spans: number[];
}

/** The list of sites of a document whose sites were found before (see documentSiteList). */
export function spannedSiteList(document: SpannedDocument, shapes: { id: unknown; boreholes: number }[] = []): SiteList {
  const { bytes, spans } = document;
  return {
    count: spans.length / 2,
    newBoreholes(siteIds) {
      let n = 0;
      for (const { id, boreholes } of shapes) if (!existingSiteId(id, siteIds)) n += boreholes;
      return n;
    },
    *take(from = 0, to = spans.length / 2) {
      for (let k = from; k < to; k++) yield JSON.parse(textOf(bytes, spans[2 * k], spans[2 * k + 1]));
    },
    document,
  };
}

/**
 * The list of sites of an exchange file's JSON document, as UTF-8 bytes: the
 * file's, or the host's answer with it, whose size was checked against the
 * file's bytes and whose non-ASCII text may be escaped, which can make it
 * longer than the file. Parsed a site at a time where the document is of the
 * usual shape (see siteSpans), else parsed whole. Throws with the message
 * the failure notice shows, at once for a fault outside the sites and as it
 * is reached for one inside a site.
 */
export function documentSiteList(bytes: Uint8Array): SiteList {
  const body = checkedBody(bytes);
  const found = siteSpans(body);
  if (found === null) {
    const list = sitesOf(JSON.parse(textOf(body)));
    return {
      count: list.length,
      newBoreholes: (siteIds) => newBoreholeCount(list, siteIds),
      take: (from = 0, to = list.length) => lettingGo(list, from, to),
    };
  }
  // Everything but the sites, and that it is a document with a list of them.
  sitesOf(JSON.parse(found.rest));
  const { spans } = found;
  const shapes: { id: unknown; boreholes: number }[] = [];
  for (let k = 0; k < spans.length; k += 2) shapes.push(siteShape(body, spans[k]));
  return spannedSiteList({ bytes: body, spans }, shapes);
}

/**
 * Reads the sites of an exchange file's text that are new: only `sites` is
 * read, and records come back complete (see readSites). Throws with the
 * message the failure notice shows.
 */
export function readExchange(text: string, siteIds: ReadonlySet<string>, takenIds: Set<string>): { added: Site[]; skipped: number } {
  return readSites(exchangeSiteList(new TextEncoder().encode(text)).take(), siteIds, takenIds);
}

/** Sites read for import, handed on a batch at a time; a site comes with an empty list that its boreholes join. */
export interface ImportBatch extends Batch {
  sites: { site: Site; position: number }[];
}

/** Records per batch: a site, a borehole and each child record count one. */
export const BATCH_RECORDS = 2500;

const CHILD_LISTS = ['layers', 'samples', 'water', 'tests', 'coreRuns', 'well', 'remarks'] as const;

function recordCount(b: Borehole): number {
  let n = 1;
  for (const key of CHILD_LISTS) n += b[key].length;
  return n;
}

/**
 * The added sites (which go in front, so the i-th is at position `first` +
 * i) in batches of about `budget` records. A site comes in the batch of its
 * first borehole, or before, so a batch never holds a borehole of a site not
 * yet handed on; a site of many boreholes spans several batches. The sites
 * are taken from `added` only as the batches reach them.
 */
export function* importBatches(added: Iterable<Site>, budget = BATCH_RECORDS, first = 0): Generator<ImportBatch> {
  let batch: ImportBatch = { sites: [], boreholes: [] };
  let size = 0;
  let position = first;
  for (const site of added) {
    // The site's own fields keep their order; its boreholes follow in batches.
    batch.sites.push({ site: { ...site, boreholes: [] }, position: position++ });
    size++;
    for (const [i, borehole] of site.boreholes.entries()) {
      if (size >= budget) {
        yield batch;
        batch = { sites: [], boreholes: [] };
        size = 0;
      }
      batch.boreholes.push({ siteId: site.id, borehole, position: i });
      size += recordCount(borehole);
    }
  }
  if (batch.sites.length > 0 || batch.boreholes.length > 0) yield batch;
}
