// Reads sites that come from outside the program (an exchange file, the older
// local-storage copy) into complete records. Missing fields and lists get the
// factories' defaults, so every view can rely on every field; values of the
// wrong kind are refused, because storage would refuse them on every save.
// Only known fields are kept, and ids that would clash with records already
// in the store are replaced, so an import can never take over or overwrite
// another borehole's rows in storage.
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

type Kind = 'text' | 'number' | 'textOrNull';
type Loose = Record<string, unknown>;

export class SiteReadError extends Error {}

function isObject(v: unknown): v is Loose {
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
 * One field: an absent or null value takes the default (a number stays
 * unknown rather than invented, so it becomes null); a value of another kind
 * is refused.
 */
function field(raw: Loose, key: string, kind: Kind, fallback: unknown, where: string): unknown {
  const v = raw[key];
  if (v === undefined || v === null) return kind === 'text' ? fallback : null;
  if (kind === 'number' ? typeof v === 'number' && Number.isFinite(v) : typeof v === 'string') return v;
  throw new SiteReadError(`${where}: pole „${key}“ má nesprávný typ`);
}

function list(raw: Loose, key: string, where: string): unknown[] {
  const v = raw[key];
  if (v === undefined || v === null) return [];
  if (Array.isArray(v)) return v;
  throw new SiteReadError(`${where}: pole „${key}“ není seznam`);
}

/** A fresh id when the given one is missing or already taken; records the id as taken. */
function uniqueId(raw: unknown, taken: Set<string>): string {
  const id = typeof raw === 'string' && raw !== '' && !taken.has(raw) ? raw : newId();
  taken.add(id);
  return id;
}

function readBorehole(raw: unknown, where: string, taken: Set<string>): Borehole {
  if (!isObject(raw)) throw new SiteReadError(`${where}: záznam není objekt`);
  const defaults = newBorehole('') as unknown as Loose;
  const out: Loose = { id: uniqueId(raw.id, taken) };
  for (const [key, kind] of boreholeFields) out[key] = field(raw, key, kind, defaults[key], where);
  for (const [key, shape] of Object.entries(childShapes)) {
    out[key] = list(raw, key, where).map((child, i) => {
      const at = `${where}, ${shape.label} ${i + 1}`;
      if (!isObject(child)) throw new SiteReadError(`${at}: záznam není objekt`);
      const childDefaults = shape.defaults();
      const record: Loose = { id: uniqueId(child.id, taken) };
      for (const [k, kind] of shape.fields) record[k] = field(child, k, kind, childDefaults[k], at);
      return record;
    });
  }
  return out as unknown as Borehole;
}

function readSite(raw: Loose, id: string, where: string, taken: Set<string>): Site {
  const defaults = newSite('') as unknown as Loose;
  const out: Loose = { id };
  for (const [key, kind] of siteFields) out[key] = field(raw, key, kind, defaults[key], where);
  out.boreholes = list(raw, 'boreholes', where).map((b, j) => readBorehole(b, `${where}, vrt ${j + 1}`, taken));
  out.origin = field(raw, 'origin', 'text', defaults.origin, where) || 'local';
  for (const key of remoteFields) {
    if (key in raw) out[key] = field(raw, key, 'textOrNull', null, where);
  }
  return out as unknown as Site;
}

/** Every borehole and child record id of the given sites. */
export function recordIds(sites: readonly Site[]): Set<string> {
  const ids = new Set<string>();
  for (const site of sites) {
    for (const b of site.boreholes) {
      ids.add(b.id);
      for (const key of Object.keys(childShapes)) {
        for (const r of (b as unknown as Record<string, { id: string }[]>)[key]) ids.add(r.id);
      }
    }
  }
  return ids;
}

/**
 * Reads a list of sites from outside. A site whose id is among `siteIds`, or
 * repeats an earlier site of the list, is skipped; the others come back
 * complete, in list order. `takenIds` holds the borehole and child record ids
 * already in use and receives the new ones. Throws SiteReadError with a short
 * Czech message for records that are not objects or values of a wrong kind.
 */
export function readSites(
  raw: readonly unknown[],
  siteIds: ReadonlySet<string>,
  takenIds: Set<string>,
): { added: Site[]; skipped: number } {
  const added: Site[] = [];
  const seen = new Set<string>();
  let skipped = 0;
  raw.forEach((item, i) => {
    const where = `lokalita ${i + 1}`;
    if (!isObject(item)) throw new SiteReadError(`${where}: záznam není objekt`);
    const id = item.id;
    if (id !== undefined && id !== null && typeof id !== 'string') {
      throw new SiteReadError(`${where}: pole „id“ má nesprávný typ`);
    }
    if (typeof id === 'string' && id !== '' && (siteIds.has(id) || seen.has(id))) {
      skipped++;
      return;
    }
    const siteId = typeof id === 'string' && id !== '' ? id : newId();
    seen.add(siteId);
    added.push(readSite(item, siteId, where, takenIds));
  });
  return { added, skipped };
}
