// The desktop start-up load in two parts. The host first answers the sites
// with each borehole's own fields and its depth, which is all the overview
// shows (the boreholes of the first site, whose strips the overview shows
// at once, come whole), and then every borehole's seven lists as one line of JSON each, in
// the same order. Until a borehole's lists are read, its record carries them
// as accessors that read its line when first asked, so whatever reads a
// borehole gets its whole data, and nothing can read it as empty: before the
// lines have come, asking throws. The lines are also read a few at a time
// while the page is idle, so that in the end every borehole holds plain
// lists as after a load in one part.
import type { Borehole, Site } from '../../../records/records';
import { wellFormedJson } from '../../../records/wellFormed';

export const LIST_KEYS = ['layers', 'samples', 'water', 'tests', 'coreRuns', 'well', 'remarks'] as const;
type ListKey = (typeof LIST_KEYS)[number];
type Lists = Pick<Borehole, ListKey>;

/** A borehole as the first part holds it: its own fields and its depth. */
export type BoreholeHead = Omit<Borehole, ListKey> & { depth: number };
/** The first part of the load: each borehole as a head, or whole (those of the first site). */
export interface Heads {
  sites: (Omit<Site, 'boreholes'> & { boreholes: (BoreholeHead | Borehole)[] })[];
}

/** The first part, or the whole load in one part (an array of sites). */
export function isHeads(answer: Heads | Site[]): answer is Heads {
  return !Array.isArray(answer);
}

export class ListsNotLoaded extends Error {}

export class PendingLists {
  /** The sites of the first part; their boreholes read their lists through this object. */
  readonly sites: Site[];
  /** Boreholes whose lists are still to read, with the number of their line. */
  private readonly lineOf = new Map<Borehole, number>();
  private readonly depths = new WeakMap<Borehole, number>();
  /** The boreholes of the first part. */
  private readonly count: number;
  private lines: string[] | null = null;
  private done = false;
  private byId: Map<string, Borehole> | null = null;
  /** Where the idle reading goes on. */
  private cursor: IterableIterator<Borehole> | null = null;

  /**
   * `fetchLines` asks for the second part's lines; `loadWhole` loads everything in one
   * part, when the second could not be had (the file changed meanwhile, say).
   */
  constructor(
    heads: Heads,
    private readonly fetchLines: () => Promise<string[]>,
    private readonly loadWhole: () => Promise<Site[]>,
  ) {
    let line = 0;
    for (const site of heads.sites) {
      for (const head of site.boreholes) {
        const record = head as unknown as Borehole;
        // Those of the first site come whole, to be shown in the first frame;
        // their lines are in the second part all the same.
        if (!('depth' in head)) {
          line++;
          continue;
        }
        this.depths.set(record, head.depth);
        delete (head as Partial<BoreholeHead>).depth;
        this.lineOf.set(record, line++);
        // Declared in the order a whole record has its lists, after its own fields.
        for (const key of LIST_KEYS) {
          Object.defineProperty(record, key, {
            get: () => {
              this.read(record);
              return record[key];
            },
            set: (value: unknown) => {
              this.read(record);
              (record as unknown as Record<string, unknown>)[key] = value;
            },
            enumerable: true,
            configurable: true,
          });
        }
      }
    }
    this.count = line;
    this.sites = heads.sites as unknown as Site[];
  }

  /** True once every line has come (from the second part or a whole load). */
  get arrived(): boolean {
    return this.done || this.lines !== null || this.byId !== null;
  }

  /** True while the borehole's lists are still to read. */
  isPending(record: Borehole): boolean {
    return this.lineOf.has(record);
  }

  /** The depth the first part gave, while the borehole's lists are still to read. */
  depthOf(record: Borehole): number | undefined {
    return this.lineOf.has(record) ? this.depths.get(record) : undefined;
  }

  /** Fetches the lists; settles once they can be read. */
  async come(): Promise<void> {
    try {
      this.supply(await this.fetchLines());
      return;
    } catch {
      // The whole load below gives every borehole's lists as the file has them now.
    }
    this.supplyWhole(await this.loadWhole());
  }

  /** Takes the second part: one line per borehole, in the order of the first. */
  private supply(lines: string[]): void {
    if (lines.length !== this.count) throw new Error(`the lists came for ${lines.length} boreholes, not ${this.count}`);
    this.lines = lines;
  }

  /** Takes the lists from a whole load, by borehole id, when the second part could not be had. */
  private supplyWhole(sites: readonly Site[]): void {
    const byId = new Map<string, Borehole>();
    for (const site of sites) for (const b of site.boreholes) byId.set(b.id, b);
    this.byId = byId;
  }

  /**
   * Reads lists while `more()` says there is time. True once every borehole
   * holds its own.
   */
  readSome(more: () => boolean): boolean {
    if (!this.arrived) return false;
    this.cursor ??= this.lineOf.keys();
    while (this.lineOf.size > 0 && more()) {
      const next = this.cursor.next();
      if (next.done) break;
      // Read meanwhile by someone who asked for it.
      if (this.lineOf.has(next.value)) this.read(next.value);
    }
    if (this.lineOf.size === 0) this.release();
    return this.lineOf.size === 0;
  }

  /** Gives the borehole its lists as plain values. */
  private read(record: Borehole): void {
    const line = this.lineOf.get(record);
    if (line === undefined) return;
    const lists = this.listsOf(record, line);
    for (const key of LIST_KEYS) {
      Object.defineProperty(record, key, { value: lists[key] ?? [], writable: true, enumerable: true, configurable: true });
    }
    this.lineOf.delete(record);
    if (this.lines) this.lines[line] = '';
  }

  private listsOf(record: Borehole, line: number): Partial<Lists> {
    if (this.lines) {
      const lists = JSON.parse(wellFormedJson(this.lines[line])) as Partial<Lists> & { id?: unknown };
      if (lists.id !== record.id) throw new Error(`the lists of borehole ${record.id} came as those of ${String(lists.id)}`);
      return lists;
    }
    if (this.byId) {
      // A borehole that another program removed meanwhile keeps no records.
      const whole = this.byId.get(record.id);
      return whole ?? {};
    }
    throw new ListsNotLoaded(`the records of borehole ${record.name} are still loading`);
  }

  private release(): void {
    this.done = true;
    this.lines = null;
    this.byId = null;
    this.cursor = null;
  }
}
