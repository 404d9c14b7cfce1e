// The JSON exchange file (export of the whole project or of one site, and
// import of sites) and the replacement of all data by the demonstration.
//
// Both directions work in parts, so a career's project neither stops the
// window nor doubles its memory: in the desktop window the host writes an
// export from the database once everything is saved (else, and in a
// browser, the page writes the records as they are, a borehole never opened
// as loaded, see Store.asLoaded, a piece at a time), and an import is read
// away from the page, staged in storage a batch at a time and published
// whole before its sites are shown.
import type { Site } from '../../records/records';
import type { OutputOptions, Template } from '../../sheet/options';
import { startProgress, type ProgressNote } from '../progress.svelte';
import { recordIds } from '../siteReader';
import { store as pageStore, type Store } from '../store.svelte';
import { documentPieces, EXPORT_VERSION, MAX_EXCHANGE_BYTES, MAX_EXCHANGE_MB, tooLargeMessage } from './exchangeText';
import { asTooLarge, FileTooLarge, isDesktop, openLargeJsonFile, pickSavePath, reportSaveFailure, safeFileName, saveTextPieces, writeTextPieces } from '../output/files';
import { exportFromDatabase } from './hostExport';
import { importMessages, type ImportMessage } from './importReader';
import type { ImportBatch } from './exchangeText';

export { EXPORT_VERSION, jsonDepth, MAX_EXCHANGE_BYTES, MAX_IMPORT_DEPTH } from './exchangeText';

/** The exchange file, keys in this order. */
export interface ExportDocument {
  app: 'Stralo';
  version: typeof EXPORT_VERSION;
  sites: Site[];
  /** Whole-project export only. */
  options?: OutputOptions;
  /** Whole-project export only. */
  templates?: Template[];
}

const PROJECT_FILTER = 'Projekt Stralo';
const SITE_FILTER = 'Lokalita Stralo';
const FILE_SUFFIX = '.stralo.json';

export const EXPORT_TOO_LARGE = `Data jsou pro jeden soubor příliš velká: soubor by měl přes ${MAX_EXCHANGE_MB} MB a program by ho už nenačetl. Exportujte lokality po jedné.`;

/**
 * A site as plain data for the file: its own fields as they are, and each
 * borehole as loaded when it was never opened, else as edited. Nothing of
 * it is copied; the file's text is made from it.
 */
function plainSite(site: Site, target: Store): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(site) as (keyof Site)[]) {
    out[key] = key === 'boreholes' ? site.boreholes.map((b) => target.asLoaded(b)) : site[key];
  }
  return out;
}

/** The file text: two-space indentation, no line break after the closing brace. */
export function documentText(doc: ExportDocument): string {
  return [...documentPieces(doc.sites, { options: doc.options, templates: doc.templates })].join('');
}

/** The proposed file name of a site's export. */
export function siteFileName(site: Pick<Site, 'code' | 'name'>): string {
  return safeFileName(site.code || site.name) + FILE_SUFFIX;
}

/** The sites as plain data, one at a time, with the share of boreholes done on the note. */
function* plainSites(sites: readonly Site[], target: Store, note: ProgressNote): Generator<Record<string, unknown>> {
  const total = sites.reduce((n, site) => n + site.boreholes.length, 0) || 1;
  let done = 0;
  for (const site of sites) {
    yield plainSite(site, target);
    done += site.boreholes.length;
    note.set(`Exportuji… ${Math.floor((100 * done) / total)} %`);
  }
}

/**
 * Writes the sites (and the rest) to a file the user picks, with a progress
 * note while it runs long. In the desktop window the host writes the file
 * from the database once every change is saved; when something stays
 * unsaved, or in a browser, the page makes the text piece by piece. A
 * failed write says why; the user's file stays as it was. Resolves whether
 * the file was written.
 */
async function exportSites(
  name: string,
  sites: readonly Site[],
  rest: { options?: OutputOptions; templates?: Template[] },
  filter: string,
  target: Store,
): Promise<boolean> {
  let note: ProgressNote | null = null;
  try {
    // Early in a start in two parts, the boreholes' records are still on their way.
    await target.whenListsIn();
    if (!isDesktop()) {
      note = startProgress('Exportuji…');
      return await saveTextPieces(name, { pieces: documentPieces(plainSites(sites, target, note), rest), maxBytes: MAX_EXCHANGE_BYTES }, 'json', filter);
    }
    const path = await pickSavePath(name, 'json', filter);
    if (path === null) return false;
    // Once the file is chosen, not while the dialog is.
    note = startProgress('Exportuji…');
    if (!(await exportFromDatabase(path, sites, rest, MAX_EXCHANGE_BYTES, target))) {
      await writeTextPieces(path, { pieces: documentPieces(plainSites(sites, target, note), rest), maxBytes: MAX_EXCHANGE_BYTES });
    }
    return true;
  } catch (e) {
    const failure = asTooLarge(e);
    reportSaveFailure(failure instanceof FileTooLarge ? new Error(EXPORT_TOO_LARGE) : failure);
    return false;
  } finally {
    (note as ProgressNote | null)?.done();
  }
}

export function exportAll(target: Store = pageStore): Promise<boolean> {
  return exportSites(`stralo-export${FILE_SUFFIX}`, target.sites, { options: target.options, templates: target.templates }, PROJECT_FILTER, target);
}

export function exportSite(site: Site, target: Store = pageStore): Promise<boolean> {
  return exportSites(siteFileName(site), [site], {}, SITE_FILTER, target);
}

export function importNotice(added: number, skipped: number): string {
  return `Importováno lokalit: ${added}${skipped !== 0 ? `, přeskočeno (už existují): ${skipped}` : ''}.`;
}

function notify(text: string): void {
  window.alert(text);
}

/** The batches of an import's messages, with progress; `end` receives the counts. */
async function* batchesOf(messages: AsyncIterable<ImportMessage>, note: ProgressNote, end: { skipped: number }): AsyncGenerator<ImportBatch> {
  for await (const message of messages) {
    if (message.kind === 'batch') {
      yield message.batch;
      note.set(`Importuji… ${message.boreholes} z ${message.total} vrtů`);
    } else if (message.kind === 'end') end.skipped = message.skipped;
  }
}

/**
 * Asks for an exchange file and puts its new sites in front. The notice
 * comes once they are in storage; the store changes only on success.
 */
export async function importSites(target: Store = pageStore): Promise<void> {
  let note: ProgressNote | null = null;
  try {
    const source = await openLargeJsonFile('json', PROJECT_FILTER, MAX_EXCHANGE_BYTES);
    if (source === null) return;
    note = startProgress('Načítám soubor…');
    await target.whenListsIn();
    // The ids in use, read as loaded: no borehole is made observable for it.
    const existing = target.sites.map((site) => ({ ...site, boreholes: site.boreholes.map((b) => target.asLoaded(b)) }));
    const messages = importMessages({ source, siteIds: existing.map((s) => s.id), takenIds: recordIds(existing) });
    const end = { skipped: 0 };
    const added = await target.addImported(batchesOf(messages, note, end));
    note.done();
    notify(importNotice(added.length, end.skipped));
  } catch (e) {
    (note as ProgressNote | null)?.done();
    const message = e instanceof FileTooLarge ? tooLargeMessage() : e instanceof Error ? e.message : String(e);
    notify(`Soubor se nepodařilo načíst: ${message}`);
  }
}

export const RESET_QUESTION = 'Nahradit všechna data v databázi ukázkovými lokalitami? Současná data budou smazána.';

/** Asks first and replaces all data only after OK; resolves whether it did. */
export async function confirmResetToDemo(target: Store = pageStore): Promise<boolean> {
  // The desktop window's confirm answers with a promise; a browser's at once.
  const ok = (await (window.confirm(RESET_QUESTION) as boolean | Promise<boolean>)) === true;
  if (ok) resetToDemo(target);
  return ok;
}

export function resetToDemo(target: Store = pageStore): void {
  target.resetToDemo();
}
