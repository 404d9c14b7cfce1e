// The boreholes as the start-up load gave them: the data behind each loaded
// record before it became reactive, and, after a start in two parts, the
// lists still to come, how a reader waits for them and their reading while
// the page is idle.
import { boreholeDepth, type Borehole, type Site } from '../../../records/records';
import type { PendingLists } from './startLists';

/** The longest slice of reading the boreholes' lists between frames after a start in two parts. */
const LIST_SLICE_MS = 8;

export class LoadedBoreholes {
  /**
   * The data behind each loaded borehole as it was parsed, before it became
   * reactive. The overview reads a borehole that was never opened from it,
   * so showing a site or the site table does not make every layer of the
   * project observable. Dropped for a borehole once it is opened: edits
   * happen only there.
   */
  private records = new WeakMap<Borehole, Borehole>();
  /**
   * The boreholes of a start in two parts whose lists are still to read;
   * null once all are read (or when the load came whole).
   */
  pending: PendingLists | null = null;
  /** False until the lists of a start in two parts have come: until then they cannot be read. */
  listsIn = $state(true);
  /** Settles once every borehole's lists can be read; asked for once. */
  private listsCame: Promise<void> | null = null;

  /** Notes the live boreholes of `sites` as loaded from those of `parsed`, the same sites before they became reactive. */
  remember(sites: readonly Site[], parsed: readonly Site[]): void {
    sites.forEach((site, at) => {
      site.boreholes.forEach((record, i) => this.records.set(record, parsed[at].boreholes[i]));
    });
  }

  /** The lists of a start in two parts that are still to come. */
  setPending(lists: PendingLists): void {
    this.pending = lists;
    this.listsIn = false;
  }

  /** The borehole is opened for editing: from now on it is read live. */
  forget(borehole: Borehole): void {
    this.records.delete(borehole);
  }

  /**
   * A borehole's data to show without observing it: the record as loaded
   * while the borehole was never opened, else the live record.
   */
  asLoaded(borehole: Borehole): Borehole {
    return this.records.get(borehole) ?? borehole;
  }

  /** A borehole's depth (the deepest recorded value), without observing a borehole that was never opened. */
  depth(borehole: Borehole): number {
    const shown = this.asLoaded(borehole);
    return this.pending?.depthOf(shown) ?? boreholeDepth(shown);
  }

  /**
   * True when the borehole's lists can be read now; false only early in a
   * start in two parts, before they have come.
   */
  readable(borehole: Borehole): boolean {
    return this.listsIn || !(this.pending?.isPending(this.asLoaded(borehole)) ?? false);
  }

  /**
   * Settles once every borehole's lists can be read: at once, except early in
   * a start in two parts, whose second part it then asks for.
   */
  whenListsIn(): Promise<void> {
    const pending = this.pending;
    if (!pending) return Promise.resolve();
    this.listsCame ??= pending.come().then(() => {
      this.listsIn = true;
      this.readWhileIdle(pending);
    });
    return this.listsCame;
  }

  /** Reads the boreholes' lists in short slices between frames, until all are read. */
  private readWhileIdle(pending: PendingLists): void {
    const slice = () => {
      if (this.pending !== pending) return;
      const until = performance.now() + LIST_SLICE_MS;
      if (pending.readSome(() => performance.now() < until)) this.pending = null;
      else setTimeout(slice, 0);
    };
    setTimeout(slice, 0);
  }
}
