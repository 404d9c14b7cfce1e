// Reading an exchange file for import, away from the page's thread where
// the platform allows: the file's document is taken (the host's answer in
// the desktop window, packed when long), parsed and read into complete sites
// in a worker, which hands them on in batches. Without workers (tests) the
// same runs in place.
import { siteEntries, SiteReadError } from '../siteReader';
import type { OpenedFile } from './files';
import type { Site } from '../../records/records';
import { documentSiteList, exchangeSiteList, importBatches, type ImportBatch, type SiteList } from './exchangeText';

export interface ImportRequest {
  source: OpenedFile;
  /** Ids of the sites already there (skipped when the file has them). */
  siteIds: string[];
  /** Ids of the boreholes and child records already there (never taken over). */
  takenIds: string[];
}

/** What the page asks of the import worker: to start reading, then each next message. */
export type ImportAsk = { kind: 'start'; request: ImportRequest } | { kind: 'next' };

export type ImportMessage =
  | { kind: 'batch'; batch: ImportBatch; boreholes: number; total: number }
  | { kind: 'end'; added: number; skipped: number }
  | { kind: 'error'; message: string };

/** The text of a long host answer: gzip of JSON text, or the error text of a failed command (status 500). */
async function packedAnswer(path: string): Promise<string> {
  const response = await fetch(path, { cache: 'no-store' });
  if (response.status === 500) throw new Error(await response.text());
  if (!response.ok || !response.body) throw new Error(`the answer at ${path} could not be read`);
  const decoder = new TextDecoder();
  const pieces: string[] = [];
  const reader = response.body.pipeThrough(new DecompressionStream('gzip')).getReader();
  for (;;) {
    const next = await reader.read();
    if (next.done) break;
    pieces.push(decoder.decode(next.value, { stream: true }));
  }
  pieces.push(decoder.decode());
  return pieces.join('');
}

/**
 * The file's list of sites. In the desktop window the host answers with the
 * file's document itself (fs_read_json), parsed here: no quoted copy of the
 * whole file is made and then parsed a second time.
 */
async function fileSiteList(source: OpenedFile): Promise<SiteList> {
  if ('text' in source) return exchangeSiteList(source.text);
  return documentSiteList(source.reply.startsWith('@') ? await packedAnswer(source.reply.slice(1)) : source.reply);
}

/**
 * The import's messages. Each site of the file is parsed and read only as
 * the batches reach it and is the page's once its batch is handed on: the
 * reader never holds the file parsed whole, nor the records of all of it.
 * Its size is told from the file's text before any site is read.
 */
export async function* readImport(request: ImportRequest): AsyncGenerator<ImportMessage> {
  const list = await fileSiteList(request.source);
  const siteIds = new Set(request.siteIds);
  const total = list.newBoreholes(siteIds);
  let added = 0;
  let skipped = 0;
  function* newSites(): Generator<Site> {
    for (const site of siteEntries(list.take(), siteIds, new Set(request.takenIds))) {
      if (site === null) skipped++;
      else {
        added++;
        yield site;
      }
    }
  }
  let boreholes = 0;
  for (const batch of importBatches(newSites())) {
    boreholes += batch.boreholes.length;
    yield { kind: 'batch', batch, boreholes, total };
  }
  yield { kind: 'end', added, skipped };
}

/**
 * The messages of the worker, each asked for as the one before it is
 * taken, with one on its way ahead: the page receives the file's sites as
 * fast as it stores them, not all at once beside the worker's own copy.
 */
async function* fromWorker(request: ImportRequest): AsyncGenerator<ImportMessage> {
  const worker = new Worker(new URL('./importWorker.ts', import.meta.url), { type: 'module' });
  const queue: ImportMessage[] = [];
  let wake: (() => void) | null = null;
  const arrive = (message: ImportMessage) => {
    queue.push(message);
    wake?.();
  };
  worker.onmessage = (e: MessageEvent<ImportMessage>) => arrive(e.data);
  worker.onerror = (e: ErrorEvent) => arrive({ kind: 'error', message: e.message || 'the file could not be read' });
  worker.postMessage({ kind: 'start', request } satisfies ImportAsk);
  try {
    for (;;) {
      while (queue.length === 0) await new Promise<void>((resolve) => (wake = resolve));
      wake = null;
      const message = queue.shift()!;
      if (message.kind === 'error') throw new SiteReadError(message.message);
      if (message.kind === 'end') {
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

/** The messages of an import, read in a worker where there are workers. */
export function importMessages(request: ImportRequest): AsyncGenerator<ImportMessage> {
  return typeof Worker === 'undefined' ? readImport(request) : fromWorker(request);
}
