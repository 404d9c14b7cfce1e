// Reads sites that come from outside the program (an exchange file, the older
// local-storage copy) into complete records. Missing fields and lists get the
// factories' defaults, so every view can rely on every field. Values of the
// wrong kind can never be kept, because storage would refuse them on every
// save: an exchange file is refused whole (the user still has it and is told
// why), while the older local copy, which is read only once, is taken as far
// as it can be read and what was left out is listed. Only known fields are
// kept, and ids that would clash with records already in the store or earlier
// in the list are replaced, so an import can never take over or overwrite
// another site's or borehole's rows in storage.
import {
  newBorehole,
  newCoreRun,
  newId,
  newInSituTest,
  newLayer,
  newRemark,
  newSample,
  newSite,
  newWaterLevel,
  newWellElement,
  type Borehole,
  type Site,
} from '../records/records';
import { wellFormed } from '../records/wellFormed';

type Kind = 'text' | 'number' | 'textOrNull';
type Loose = Record<string, unknown>;

export class SiteReadError extends Error {}

/** True for a plain object (not null, not an array). */
export function isObject(v: unknown): v is Loose {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** Field kinds in record order, with each record's factory for the text defaults. */
interface RecordShape {
  label: string;
  fields: [string, Kind][];
  defaults: () => Loose;
}

const childShapes: Record<string, RecordShape> = {
  layers: {
    label: 'vrstva',
    fields: [
      ['to', 'number'],
      ['lithology', 'text'],
      ['description', 'text'],
      ['classification', 'text'],
      ['consistency', 'text'],
      ['weathering', 'text'],
      ['stratigraphy', 'text'],
    ],
    defaults: () => ({ ...newLayer(null) }),
  },
  samples: {
    label: 'vzorek',
    fields: [
      ['from', 'number'],
      ['to', 'number'],
      ['type', 'text'],
      ['label', 'text'],
    ],
    defaults: () => ({ ...newSample(null) }),
  },
  water: {
    label: 'hladina vody',
    fields: [
      ['depth', 'number'],
      ['kind', 'text'],
      ['date', 'text'],
    ],
    // The date default comes from the borehole, which an imported level lacks.
    defaults: () => ({ ...newWaterLevel(newBorehole('')), date: '' }),
  },
  tests: {
    label: 'zkouška',
    fields: [
      ['depth', 'number'],
      ['kind', 'text'],
      ['value', 'number'],
    ],
    defaults: () => ({ ...newInSituTest(null) }),
  },
  coreRuns: {
    label: 'jádrový návrt',
    fields: [
      ['from', 'number'],
      ['to', 'number'],
      ['recovery', 'number'],
      ['rqd', 'number'],
    ],
    defaults: () => ({ ...newCoreRun(null) }),
  },
  well: {
    label: 'prvek výstroje',
    fields: [
      ['from', 'number'],
      ['to', 'number'],
      ['kind', 'text'],
    ],
    defaults: () => ({ ...newWellElement(null, newBorehole('')) }),
  },
  remarks: {
    label: 'poznámka',
    fields: [
      ['depth', 'number'],
      ['text', 'text'],
    ],
    defaults: () => ({ ...newRemark() }),
  },
};

const CHILD_KEYS = Object.keys(childShapes);

const boreholeFields: [string, Kind][] = [
  ['name', 'text'],
  ['purpose', 'text'],
  ['x', 'number'],
  ['y', 'number'],
  ['elevation', 'number'],
  ['dateStart', 'text'],
  ['dateEnd', 'text'],
  ['method', 'text'],
  ['diameter', 'text'],
  ['inclination', 'text'],
  ['contractor', 'text'],
  ['driller', 'text'],
  ['loggedBy', 'text'],
  ['checkedBy', 'text'],
  ['notes', 'text'],
];

const siteFields: [string, Kind][] = [
  ['code', 'text'],
  ['name', 'text'],
  ['client', 'text'],
  ['locality', 'text'],
  ['coordSystem', 'text'],
  ['heightSystem', 'text'],
  ['notes', 'text'],
];

const remoteFields = ['remoteId', 'remoteRev', 'pulledAt', 'updatedAt'] as const;

/**
 * What is done with a part that cannot be read: refusing throws, so the whole
 * list is refused; otherwise the part is left out and the reader goes on.
 */
type Refuse = (message: string) => void;

const refuseAll: Refuse = (message) => {
  throw new SiteReadError(message);
};

/**
 * One field: an absent or null value takes the default (a number stays
 * unknown rather than invented, so it becomes null); a value of another kind
 * is refused, and when reading goes on it takes the default as well.
 */
function field(raw: Loose, key: string, kind: Kind, fallback: unknown, where: string, refuse: Refuse): unknown {
  const v = raw[key];
  if (v !== undefined && v !== null) {
    if (kind === 'number') {
      if (typeof v === 'number' && Number.isFinite(v)) return v;
    } else if (typeof v === 'string') return wellFormed(v);
    refuse(`${where}: pole „${key}“ má nesprávný typ`);
  }
  return kind === 'text' ? fallback : null;
}

function list(raw: Loose, key: string, where: string, refuse: Refuse): unknown[] {
  const v = raw[key];
  if (v === undefined || v === null) return [];
  if (Array.isArray(v)) return v;
  refuse(`${where}: pole „${key}“ není seznam`);
  return [];
}

/** The entries of a list that are records; the others are refused. */
function objects(items: unknown[], where: (i: number) => string, refuse: Refuse): [Loose, string][] {
  const out: [Loose, string][] = [];
  items.forEach((item, i) => {
    if (isObject(item)) out.push([item, where(i)]);
    else refuse(`${where(i)}: záznam není objekt`);
  });
  return out;
}

/** A fresh id when the given one is missing or already taken; records the id as taken. */
function uniqueId(raw: unknown, taken: Set<string>): string {
  const given = typeof raw === 'string' ? wellFormed(raw) : '';
  const id = given !== '' && !taken.has(given) ? given : newId();
  taken.add(id);
  return id;
}

function readBorehole(raw: Loose, where: string, taken: Set<string>, refuse: Refuse): Borehole {
  const defaults = newBorehole('') as unknown as Loose;
  const out: Loose = { id: uniqueId(raw.id, taken) };
  for (const [key, kind] of boreholeFields) out[key] = field(raw, key, kind, defaults[key], where, refuse);
  for (const [key, shape] of Object.entries(childShapes)) {
    const children = objects(list(raw, key, where, refuse), (i) => `${where}, ${shape.label} ${i + 1}`, refuse);
    out[key] = children.map(([child, at]) => {
      const childDefaults = shape.defaults();
      const record: Loose = { id: uniqueId(child.id, taken) };
      for (const [k, kind] of shape.fields) record[k] = field(child, k, kind, childDefaults[k], at, refuse);
      return record;
    });
  }
  return out as unknown as Borehole;
}

function readSite(raw: Loose, id: string, where: string, taken: Set<string>, refuse: Refuse): Site {
  const defaults = newSite('') as unknown as Loose;
  const out: Loose = { id };
  for (const [key, kind] of siteFields) out[key] = field(raw, key, kind, defaults[key], where, refuse);
  const boreholes = objects(list(raw, 'boreholes', where, refuse), (j) => `${where}, vrt ${j + 1}`, refuse);
  out.boreholes = boreholes.map(([b, at]) => readBorehole(b, at, taken, refuse));
  out.origin = field(raw, 'origin', 'text', defaults.origin, where, refuse) || 'local';
  for (const key of remoteFields) {
    if (key in raw) out[key] = field(raw, key, 'textOrNull', null, where, refuse);
  }
  return out as unknown as Site;
}

/** A borehole and each of its child records: every record of it that has an id of its own. */
function* boreholeRecords(b: Borehole): Generator<{ id: string }> {
  yield b;
  for (const key of CHILD_KEYS) yield* (b as unknown as Record<string, { id: string }[]>)[key];
}

/** Every borehole and child record id of the given sites. */
export function recordIds(sites: readonly Site[]): Set<string> {
  const ids = new Set<string>();
  for (const site of sites) {
    for (const b of site.boreholes) for (const r of boreholeRecords(b)) ids.add(r.id);
  }
  return ids;
}

/**
 * Reads a list of sites from outside. A site whose id is among `siteIds` is
 * skipped as already there; a site repeating the id of an earlier one in the
 * list is a different record and gets a fresh id, as boreholes do. The others
 * come back complete, in list order. `takenIds` holds the borehole and child
 * record ids already in use and receives the new ones.
 *
 * Without `unread`, records that are not objects and values of a wrong kind
 * refuse the whole list with a SiteReadError and a short Czech message. With
 * it, each such part is left out (a value takes its default), its message is
 * added to `unread`, and everything else is read. The entries are taken
 * from `raw` one at a time (see lettingGo for a list used up as it is read).
 */
export function readSites(
  raw: Iterable<unknown>,
  siteIds: ReadonlySet<string>,
  takenIds: Set<string>,
  unread?: string[],
): { added: Site[]; skipped: number } {
  const added: Site[] = [];
  let skipped = 0;
  for (const site of siteEntries(raw, siteIds, takenIds, unread)) {
    if (site === null) skipped++;
    else added.push(site);
  }
  return { added, skipped };
}

/**
 * The entries of a list (from `from` to `to`), each set to null in the list
 * as it is taken: read, a site of a large file is let go at once, so its raw
 * data and its record are never all held together.
 */
export function* lettingGo<T>(list: T[], from = 0, to = list.length): Generator<T> {
  for (let i = from; i < to; i++) {
    const item = list[i];
    (list as unknown[])[i] = null;
    yield item;
  }
}

/**
 * Makes the ids of sites read in parts unique as one reading of the whole
 * list would (see siteEntries): each part is read with ids unique within it,
 * and this then gives a fresh id to a site whose id an earlier part's site
 * has, and to a borehole or child record whose id is in `takenIds` (the
 * records already there) or came in an earlier part. A site's boreholes
 * follow it in the same part, and go with its new id.
 */
export class PartsIds {
  private readonly sites = new Set<string>();
  private readonly renamed = new Map<string, string>();
  constructor(private readonly taken: Set<string>) {}

  site(site: Site): void {
    if (this.sites.has(site.id)) {
      const fresh = newId();
      this.renamed.set(site.id, fresh);
      site.id = fresh;
    }
    this.sites.add(site.id);
  }

  /** The borehole's records, and the id of its site as the site now has it. */
  borehole(siteId: string, borehole: Borehole): string {
    for (const r of boreholeRecords(borehole)) r.id = this.record(r.id);
    return this.renamed.get(siteId) ?? siteId;
  }

  private record(id: string): string {
    const kept = this.taken.has(id) ? newId() : id;
    this.taken.add(kept);
    return kept;
  }
}

/** True when a site's id as given names a site already there (see readSites). */
export function existingSiteId(id: unknown, siteIds: ReadonlySet<string>): boolean {
  return typeof id === 'string' && id !== '' && siteIds.has(wellFormed(id));
}

/**
 * The entries of a list of sites as readSites reads them, one at a time as
 * they are asked for: each site read, or null for a site skipped as already
 * there. A caller that hands each site on before asking for the next never
 * holds all of them. `first` is how many entries came before, for the
 * places that refusals name.
 */
export function* siteEntries(
  raw: Iterable<unknown>,
  siteIds: ReadonlySet<string>,
  takenIds: Set<string>,
  unread?: string[],
  first = 0,
): Generator<Site | null> {
  const refuse: Refuse = unread ? (message) => void unread.push(message) : refuseAll;
  const seen = new Set<string>();
  let n = first;
  for (const item of raw) {
    const where = `lokalita ${++n}`;
    if (!isObject(item)) {
      refuse(`${where}: záznam není objekt`);
      continue;
    }
    let id = item.id;
    if (id !== undefined && id !== null && typeof id !== 'string') {
      refuse(`${where}: pole „id“ má nesprávný typ`);
      id = undefined;
    }
    if (existingSiteId(item.id, siteIds)) {
      yield null;
      continue;
    }
    if (typeof id === 'string') id = wellFormed(id);
    const siteId = typeof id === 'string' && id !== '' && !seen.has(id) ? id : newId();
    seen.add(siteId);
    yield readSite(item, siteId, where, takenIds, refuse);
  }
}

/**
 * How many boreholes the sites of a list that are not already there hold,
 * as given (before they are read): the size of an import, told before it is
 * read.
 */
export function newBoreholeCount(raw: Iterable<unknown>, siteIds: ReadonlySet<string>): number {
  let n = 0;
  for (const item of raw) {
    if (isObject(item) && !existingSiteId(item.id, siteIds) && Array.isArray(item.boreholes)) n += item.boreholes.length;
  }
  return n;
}
