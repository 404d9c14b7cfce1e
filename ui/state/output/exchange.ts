// The JSON exchange file (export of the whole project or of one site, and
// import of sites) and the replacement of all data by the demonstration.
import type { Site } from '../../records/records';
import type { OutputOptions, Template } from '../../sheet/options';
import { openTextFile, safeFileName, saveTextFile } from './files';
import { readSites, recordIds, SiteReadError } from '../siteReader';
import { store as pageStore, type Store } from '../store.svelte';

export const EXPORT_VERSION = 2;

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

/**
 * A larger file is refused before parsing. A season's project is a few
 * megabytes; a firm's whole database of 1,000 boreholes exports to some
 * 25 MB, and its own export must import again.
 */
export const MAX_IMPORT_CHARS = 128 * 1024 * 1024;
/** Nesting deeper than any exchange file needs is refused before parsing. */
export const MAX_IMPORT_DEPTH = 64;

const PROJECT_FILTER = 'Projekt Stralo';
const SITE_FILTER = 'Lokalita Stralo';
const FILE_SUFFIX = '.stralo.json';

/** A plain deep copy that keeps every record's key order. */
function copy<T>(value: T): T {
  return JSON.parse(JSON.stringify(value)) as T;
}

export function projectDocument(target: Store = pageStore): ExportDocument {
  return {
    app: 'Stralo',
    version: EXPORT_VERSION,
    sites: copy(target.sites),
    options: copy(target.options),
    templates: copy(target.templates),
  };
}

export function siteDocument(site: Site): ExportDocument {
  return { app: 'Stralo', version: EXPORT_VERSION, sites: [copy(site)] };
}

/** The file text: two-space indentation, no line break after the closing brace. */
export function documentText(doc: ExportDocument): string {
  return JSON.stringify(doc, null, 2);
}

/** The proposed file name of a site's export. */
export function siteFileName(site: Pick<Site, 'code' | 'name'>): string {
  return safeFileName(site.code || site.name) + FILE_SUFFIX;
}

export function exportAll(target: Store = pageStore): Promise<boolean> {
  return saveTextFile(`stralo-export${FILE_SUFFIX}`, documentText(projectDocument(target)), 'json', PROJECT_FILTER);
}

export function exportSite(site: Site): Promise<boolean> {
  return saveTextFile(siteFileName(site), documentText(siteDocument(site)), 'json', SITE_FILTER);
}

/** The deepest nesting of arrays and objects in a JSON text, counting stops past `limit`. */
export function jsonDepth(text: string, limit = Infinity): number {
  let depth = 0;
  let deepest = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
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

/**
 * Reads the sites of an exchange file that are new to the store. Only
 * `sites` is read; records come back complete (see readSites). Throws with
 * the message the failure notice shows.
 */
export function sitesFromText(text: string, target: Store = pageStore): { added: Site[]; skipped: number } {
  if (text.length > MAX_IMPORT_CHARS) {
    throw new SiteReadError(`soubor je příliš velký (nejvýše ${MAX_IMPORT_CHARS / 1024 / 1024} MB)`);
  }
  const body = text.startsWith('\uFEFF') ? text.slice(1) : text;
  if (jsonDepth(body, MAX_IMPORT_DEPTH) > MAX_IMPORT_DEPTH) throw new SiteReadError('soubor je příliš hluboce vnořený');
  const doc: unknown = JSON.parse(body);
  const sites = typeof doc === 'object' && doc !== null ? (doc as { sites?: unknown }).sites : undefined;
  if (!Array.isArray(sites)) throw new SiteReadError('soubor neobsahuje žádné lokality');
  const existing = target.sites;
  return readSites(sites, new Set(existing.map((s) => s.id)), recordIds(existing));
}

export function importNotice(added: number, skipped: number): string {
  return `Importováno lokalit: ${added}${skipped !== 0 ? `, přeskočeno (už existují): ${skipped}` : ''}.`;
}

function notify(text: string): void {
  window.alert(text);
}

/** Asks for an exchange file and puts its new sites in front; the store changes only on success. */
export async function importSites(target: Store = pageStore): Promise<void> {
  try {
    const text = await openTextFile('json', PROJECT_FILTER);
    if (text === null) return;
    const { added, skipped } = sitesFromText(text, target);
    target.sites = [...added, ...target.sites];
    notify(importNotice(added.length, skipped));
  } catch (e) {
    notify(`Soubor se nepodařilo načíst: ${e instanceof Error ? e.message : String(e)}`);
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
