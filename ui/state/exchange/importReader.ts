// Reading an exchange file for import, away from the page's thread where
// the platform allows: the file's document is taken (the host's answer in
// the desktop window, packed when long) and its sites are parsed and read
// into complete records in a worker, which hands them on in batches. A
// large file is read in parts, each by a worker of its own that the next
// one replaces: a worker's garbage goes with it, where the web view would
// collect it only once it had grown to the size of the file several times
// over. Without workers (tests) the same runs in place.
import { PartsIds, siteEntries, SiteReadError } from '../siteReader';
import type { OpenedFile } from '../output/files';
import type { Site } from '../../records/records';
import { BATCH_RECORDS, documentSiteList, exchangeSiteList, importBatches, spannedSiteList, type ImportBatch, type SiteList, type SpannedDocument } from './exchangeText';

export interface ImportRequest {
  source: OpenedFile;
  /** Ids of the sites already there (skipped when the file has them). */
  siteIds: string[];
  /** Ids of the boreholes and child records already there (never taken over); the import adds its own. */
  takenIds: Set<string>;
}

/** How far the reading of a file has come, handed from one part to the next. */
export interface ImportProgress {
  /** Entries of the list of sites read. */
  entries: number;
  added: number;
  skipped: number;
  /** Boreholes handed on, of `total` to import. */
  boreholes: number;
  total: number;
}

/**
 * What the page asks of an import worker: to read the first part of a file
 * or the next part of a document, then each next message.
 */
export type ImportAsk =
  | { kind: 'start'; source: OpenedFile; siteIds: string[]; partBytes: number }
  | { kind: 'resume'; document: SpannedDocument; siteIds: string[]; progress: ImportProgress; partBytes: number }
  | { kind: 'next' };
type PartAsk = Exclude<ImportAsk, { kind: 'next' }>;

export type ImportMessage =
  | { kind: 'batch'; batch: ImportBatch; boreholes: number; total: number }
  | { kind: 'part-done'; document: SpannedDocument; progress: ImportProgress }
  | { kind: 'end'; added: number; skipped: number }
  | { kind: 'error'; message: string };

/** Bytes of site text a worker reads before the next one takes over. */
export const PART_BYTES = 8 * 1024 * 1024;

/**
 * The bytes of a long host answer, inflated from gzip into one buffer of
 * the size its trailer tells (grown should it be wrong), so no second copy
 * of the whole is made; a failed command answers with its error text
 * (status 500).
 */
async function packedAnswer(path: string): Promise<Uint8Array> {
  const response = await fetch(path, { cache: 'no-store' });
  if (response.status === 500) throw new Error(await response.text());
  if (!response.ok) throw new Error(`the answer at ${path} could not be read`);
  const packed = new Uint8Array(await response.arrayBuffer());
  // gzip keeps the length modulo 2^32 in its last four bytes, little-endian.
  const told = packed.length >= 4 ? new DataView(packed.buffer, packed.length - 4).getUint32(0, true) : 0;
  let out = new Uint8Array(told);
  let length = 0;
  // Streamed from the buffer itself: a Blob of it would be copied through the page's thread.
  const stream = new ReadableStream<BufferSource>({
    start(controller) {
      controller.enqueue(packed);
      controller.close();
    },
  });
  const reader = stream.pipeThrough(new DecompressionStream('gzip')).getReader();
  for (;;) {
    const next = await reader.read();
    if (next.done) break;
    const chunk = next.value as Uint8Array;
    if (length + chunk.length > out.length) {
      const grown = new Uint8Array(Math.max(2 * out.length, length + chunk.length));
      grown.set(out.subarray(0, length));
      out = grown;
    }
    out.set(chunk, length);
    length += chunk.length;
  }
  return out.subarray(0, length);
}

/**
 * The file's list of sites. In the desktop window the host answers with the
 * file's document itself (fs_read_json), read here as bytes: no quoted copy
 * of the whole file is made and parsed a second time, nor text of the whole.
 */
async function fileSiteList(source: OpenedFile): Promise<SiteList> {
  if ('bytes' in source) return exchangeSiteList(source.bytes);
  return documentSiteList(source.reply.startsWith('@') ? await packedAnswer(source.reply.slice(1)) : new TextEncoder().encode(source.reply));
}

/** The entries from `from` on whose texts make up about `bytes`, at least one: the end of a part. */
function partEnd(list: SiteList, from: number, bytes: number): number {
  const spans = list.document?.spans;
  if (!spans) return list.count;
  let end = Math.min(from + 1, list.count);
  while (end < list.count && spans[2 * end - 1] - spans[2 * from] < bytes) end++;
  return end;
}

/**
 * One part of an import's messages: its batches, then where the next part
 * starts ('part-done') or the end. Each site is parsed and read only as the
 * batches reach it and is the page's once its batch is handed on. Ids are
 * unique within the part; PartsIds makes them unique across parts. The
 * size of the import is told from the file's text before any site is read.
 */
export async function* readPart(ask: PartAsk): AsyncGenerator<ImportMessage> {
  const list = ask.kind === 'start' ? await fileSiteList(ask.source) : spannedSiteList(ask.document);
  const siteIds = new Set(ask.siteIds);
  const p: ImportProgress =
    ask.kind === 'start' ? { entries: 0, added: 0, skipped: 0, boreholes: 0, total: list.newBoreholes(siteIds) } : { ...ask.progress };
  const from = p.entries;
  const end = partEnd(list, from, ask.partBytes);
  function* newSites(): Generator<Site> {
    for (const site of siteEntries(list.take(from, end), siteIds, new Set(), undefined, from)) {
      p.entries++;
      if (site === null) p.skipped++;
      else {
        p.added++;
        yield site;
      }
    }
  }
  for (const batch of importBatches(newSites(), BATCH_RECORDS, p.added)) {
    p.boreholes += batch.boreholes.length;
    yield { kind: 'batch', batch, boreholes: p.boreholes, total: p.total };
  }
  if (list.document && end < list.count) yield { kind: 'part-done', document: list.document, progress: p };
  else yield { kind: 'end', added: p.added, skipped: p.skipped };
}

/** The bytes a message or an ask hands over, moved rather than copied. */
export function handedBytes(message: ImportMessage | ImportAsk): Transferable[] {
  if (message.kind === 'part-done' || message.kind === 'resume') return [message.document.bytes.buffer];
  if (message.kind === 'start' && 'bytes' in message.source) return [message.source.bytes.buffer];
  return [];
}

/**
 * The messages of one part read by a worker of its own, each asked for as
 * the one before it is taken, with one on its way ahead: the page receives
 * the file's sites as fast as it stores them, not all at once beside the
 * worker's own copy. The worker ends with its part.
 */
async function* inWorker(ask: PartAsk): AsyncGenerator<ImportMessage> {
  const worker = new Worker(new URL('./importWorker.ts', import.meta.url), { type: 'module' });
  const queue: ImportMessage[] = [];
  let wake: (() => void) | null = null;
  const arrive = (message: ImportMessage) => {
    queue.push(message);
    wake?.();
  };
  worker.onmessage = (e: MessageEvent<ImportMessage>) => arrive(e.data);
  worker.onerror = (e: ErrorEvent) => arrive({ kind: 'error', message: e.message || 'the file could not be read' });
  worker.postMessage(ask, handedBytes(ask));
  try {
    for (;;) {
      while (queue.length === 0) await new Promise<void>((resolve) => (wake = resolve));
      wake = null;
      const message = queue.shift()!;
      if (message.kind === 'error') throw new SiteReadError(message.message);
      if (message.kind === 'end' || message.kind === 'part-done') {
        yield message;
        return;
      }
      worker.postMessage({ kind: 'next' } satisfies ImportAsk);
      yield message;
    }
  } finally {
    // Its memory goes with it.
    worker.terminate();
  }
}

/**
 * The messages of an import: its batches, with ids unique across the parts
 * and against the records already there, then its end. Read in a worker per
 * part where there are workers, else in place.
 */
export async function* importMessages(request: ImportRequest, partBytes = PART_BYTES): AsyncGenerator<ImportMessage> {
  const read = typeof Worker === 'undefined' ? readPart : inWorker;
  const ids = new PartsIds(request.takenIds);
  let ask: PartAsk | null = { kind: 'start', source: request.source, siteIds: request.siteIds, partBytes };
  while (ask) {
    const part: PartAsk = ask;
    ask = null;
    for await (const message of read(part)) {
      if (message.kind === 'part-done') {
        ask = { kind: 'resume', document: message.document, siteIds: request.siteIds, progress: message.progress, partBytes };
        break;
      }
      if (message.kind === 'batch') {
        for (const { site } of message.batch.sites) ids.site(site);
        for (const item of message.batch.boreholes) item.siteId = ids.borehole(item.siteId, item.borehole);
      }
      yield message;
    }
  }
}
