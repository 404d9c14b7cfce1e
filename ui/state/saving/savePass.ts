// One save pass: works out which of the changed records differ from what was
// saved, writes them, then the deletions and the settings, and names every
// record that storage refused.
import type { Borehole } from '../../records/records';
import { failsTheWholeFile, type DbInfo, type SiteFields, type StorageAdapter } from '../storage/storageAdapter';
import type { Changes, TakenChanges } from './changes';
import { fingerprint, fingerprintName, type SavedRecords } from './fingerprints';

/** Settings written by the save pass, in the order it writes them. */
export const SETTING_KEYS = ['options', 'templates', 'session'] as const;
export type SettingKey = (typeof SETTING_KEYS)[number];

/** What a pass reads and tells beyond the changes: the store's side of it. */
export interface PassContext {
  adapter: StorageAdapter;
  saved: SavedRecords;
  changes: Changes;
  /** True while the borehole is open for editing (and watched at every depth). */
  isWatched(borehole: Borehole): boolean;
  /** A setting's text as it is now. */
  settingText(key: SettingKey): string;
  /** The sites came from the older local copy and "seeded" is still to write. */
  seedAfterSave: boolean;
  /** The pass is about to write its first record. */
  writing(): void;
  /** Storage information after the pass wrote records. */
  infoAfter(info: DbInfo): void;
}

/** A site to write, its boreholes to write, or both. */
interface SiteWrite {
  position: number;
  fields?: SiteFields;
  fp?: string;
  boreholes: BoreholeWrite[];
}
interface BoreholeWrite {
  id: string;
  position: number;
  fp: string;
  record: Borehole;
}

export function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** How the status names a site or a borehole whose save failed. */
function siteLabel(name: string): string {
  return `lokalita „${name}“`;
}

function boreholeLabel(name: string, site: string): string {
  return site === '' ? `vrt „${name}“` : `vrt „${name}“ (lokalita „${site}“)`;
}

/** The first failure of a pass, and how many calls failed in all when more did. */
export function failureText(failures: readonly string[]): string {
  return failures.length > 1 ? `${failures[0]} (neuložených záznamů: ${failures.length})` : failures[0];
}

/**
 * The writes of the changed records, by site: copied at once, so edits made
 * while the pass runs belong to the next pass.
 */
function planWrites(ctx: PassContext, taken: TakenChanges): Map<string, SiteWrite> {
  const { sitePlaces, boreholePlaces } = ctx.changes;
  const writes = new Map<string, SiteWrite>();
  const writeOf = (siteId: string): SiteWrite | null => {
    const place = sitePlaces.get(siteId);
    if (!place) return null;
    let w = writes.get(siteId);
    if (!w) writes.set(siteId, (w = { position: place.position, boreholes: [] }));
    return w;
  };
  for (const id of taken.sites) {
    const place = sitePlaces.get(id);
    if (!place) continue;
    // A site's own fields are plain values: a shallow copy is a full one.
    const { boreholes: _b, ...fields } = place.site;
    const fp = fingerprint.site(fields, place.position);
    if (ctx.saved.sites.get(id) === fp) continue;
    const w = writeOf(id)!;
    w.fields = fields as SiteFields;
    w.fp = fp;
  }
  for (const id of taken.boreholes) {
    const place = boreholePlaces.get(id);
    if (!place) continue;
    const saved = ctx.saved.boreholes.get(id);
    const watched = ctx.isWatched(place.borehole);
    const samePlace = saved !== undefined && saved.siteId === place.siteId && saved.position === place.position && saved.record === place.borehole;
    // A record that was never opened since it was saved is unchanged where
    // it stayed; otherwise its fingerprint decides.
    if (samePlace && saved.fingerprint === null && !watched) continue;
    const fp = fingerprint.borehole(place.siteId, place.position, place.borehole);
    if (saved?.fingerprint === fp) {
      if (!watched) saved.fingerprint = null;
      continue;
    }
    writeOf(place.siteId)?.boreholes.push({ id, position: place.position, fp, record: place.borehole });
  }
  return writes;
}

/**
 * Runs a pass's storage calls. Each call stands on its own: a record that
 * storage refuses is named and left for the next pass, and the rest of the
 * pass goes on, so one bad record never keeps the others from being saved.
 * A locked file is different: every further call would wait out the busy
 * timeout in turn and fail the same way, so the pass ends there and the
 * retry takes up everything still unsaved. So does a deleted file, whose
 * text then stands alone in the status bar.
 */
class Calls {
  readonly failures: string[] = [];

  /** Runs a call; false when storage refused it (`what` names the record, if any). */
  async attempt(what: string | null, call: () => Promise<void>): Promise<boolean> {
    try {
      await call();
      return true;
    } catch (e) {
      if (failsTheWholeFile(e)) throw e;
      this.failures.push(what === null ? errorText(e) : `${what}: ${errorText(e)}`);
      return false;
    }
  }
}

/** A site whose own fields the pass writes. */
interface SiteFieldsWrite {
  siteId: string;
  fields: SiteFields;
  position: number;
  fp: string;
}

/**
 * Writes the sites' own fields: several in one call, since a site deleted or
 * moved shifts every later site's position and one call per site would cost
 * a round trip and a write transaction each. Storage keeps all or none of a
 * call, so when it refuses one for a reason of a record, the sites go one by
 * one: the refused one is named and the others are saved. True when any was
 * written.
 */
async function writeSiteFields(ctx: PassContext, sites: SiteFieldsWrite[], calls: Calls): Promise<boolean> {
  const { adapter, saved } = ctx;
  if (sites.length > 1) {
    try {
      await adapter.saveSites(sites.map(({ fields, position }) => ({ site: fields, position })));
      for (const s of sites) saved.sites.set(s.siteId, s.fp);
      return true;
    } catch (e) {
      if (failsTheWholeFile(e)) throw e;
    }
  }
  let wrote = false;
  for (const s of sites) {
    const done = await calls.attempt(siteLabel(s.fields.name), async () => {
      await adapter.saveSite(s.fields, s.position);
      saved.sites.set(s.siteId, s.fp);
    });
    wrote ||= done;
  }
  return wrote;
}

/**
 * Writes the planned sites' own fields, then the boreholes in storage order
 * (their sites are stored by then); true when any was written.
 */
async function writeRecords(ctx: PassContext, writes: Map<string, SiteWrite>, calls: Calls): Promise<boolean> {
  const { adapter, saved } = ctx;
  const siteName = (siteId: string) => ctx.changes.sitePlaces.get(siteId)?.site.name ?? '';
  const siteIds = [...writes.keys()].sort((a, b) => writes.get(a)!.position - writes.get(b)!.position);
  const sites: SiteFieldsWrite[] = [];
  for (const siteId of siteIds) {
    const { fields, fp, position } = writes.get(siteId)!;
    if (fields && fp !== undefined) sites.push({ siteId, fields, position, fp });
  }
  let wrote = false;
  if (sites.length > 0) {
    ctx.writing();
    wrote = await writeSiteFields(ctx, sites, calls);
  }
  for (const siteId of siteIds) {
    const w = writes.get(siteId)!;
    w.boreholes.sort((a, b) => a.position - b.position);
    for (const b of w.boreholes) {
      const [, , copy] = JSON.parse(b.fp) as [string, number, Borehole];
      const done = await calls.attempt(boreholeLabel(copy.name, siteName(siteId)), async () => {
        await adapter.saveBorehole(siteId, copy, b.position);
        // The text is kept only while the borehole is open for editing.
        const kept = ctx.isWatched(b.record) ? b.fp : null;
        saved.boreholes.set(b.id, { siteId, position: b.position, record: b.record, fingerprint: kept });
      });
      wrote ||= done;
    }
  }
  return wrote;
}

/** Deletes what was saved and is no longer in the store: boreholes first, then sites. */
async function writeDeletions(ctx: PassContext, calls: Calls): Promise<void> {
  const { adapter, saved, changes } = ctx;
  for (const [id, last] of [...saved.boreholes]) {
    if (changes.boreholePlaces.has(id)) continue;
    await calls.attempt(`smazání ${boreholeLabel(last.record.name, '')}`, async () => {
      await adapter.deleteBorehole(id);
      saved.boreholes.delete(id);
    });
  }
  for (const [id, fp] of [...saved.sites]) {
    if (changes.sitePlaces.has(id)) continue;
    await calls.attempt(`smazání ${siteLabel(fingerprintName(fp))}`, async () => {
      await adapter.deleteSite(id);
      saved.sites.delete(id);
    });
  }
}

/** Writes each setting whose text differs from what was saved. */
async function writeSettings(ctx: PassContext, calls: Calls): Promise<void> {
  for (const key of SETTING_KEYS) {
    const text = ctx.settingText(key);
    if (ctx.saved.settings.get(key) !== text) {
      await calls.attempt(null, async () => {
        await ctx.adapter.setSetting(key, text);
        ctx.saved.settings.set(key, text);
      });
    }
  }
}

/**
 * Writes what changed of the records taken from the changes, then the
 * deletions when the structure changed, then the settings. Rejects with the
 * failures' text when storage refused any call.
 */
export async function writeChanged(ctx: PassContext, taken: TakenChanges): Promise<void> {
  const calls = new Calls();
  const wrote = await writeRecords(ctx, planWrites(ctx, taken), calls);
  if (taken.lookForDeletions) await writeDeletions(ctx, calls);
  await writeSettings(ctx, calls);
  if (ctx.seedAfterSave && calls.failures.length === 0) {
    await calls.attempt(null, async () => {
      await ctx.adapter.setSetting('seeded', new Date().toISOString());
      ctx.seedAfterSave = false;
    });
  }
  if (wrote) {
    await calls.attempt(null, async () => {
      ctx.infoAfter(await ctx.adapter.info());
    });
  }
  if (calls.failures.length > 0) throw new Error(failureText(calls.failures));
}
