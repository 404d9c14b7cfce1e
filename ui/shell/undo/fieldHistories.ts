// The histories of every text field the user edited while the program runs,
// one per field of a record: a record's field keeps its history when the
// user goes to another record and comes back, and a history is only ever
// used in the record it was made in, even where one input shows record
// after record. Bounded: the fields least recently used are forgotten first
// once too many are kept or their texts grow too long in total.
import { FieldHistory } from './fieldHistory';

/** Fields whose history is kept. */
export const MAX_FIELDS = 200;
/** Characters of kept texts, over all fields. */
export const MAX_CHARS = 2_000_000;

/** The key of a record's field: the record's identity and the field's name within it. */
export function fieldKey(record: string, field: string): string {
  return `${record}\u0000${field}`;
}

export class FieldHistories {
  // In order of use, the last used last.
  private histories = new Map<string, FieldHistory>();

  constructor(
    private readonly maxFields = MAX_FIELDS,
    private readonly maxChars = MAX_CHARS,
  ) {}

  /** The history of the field with this key, created when there is none. */
  of(key: string): FieldHistory {
    let history = this.histories.get(key);
    if (history) this.histories.delete(key);
    else history = new FieldHistory();
    this.histories.set(key, history);
    return history;
  }

  /** Forgets the least recently used histories (never `keep`) until the bounds hold. */
  trim(keep?: string): void {
    let chars = 0;
    for (const h of this.histories.values()) chars += h.size;
    for (const [key, h] of this.histories) {
      if (this.histories.size <= this.maxFields && chars <= this.maxChars) return;
      if (key === keep) continue;
      chars -= h.size;
      this.histories.delete(key);
    }
  }

  has(key: string): boolean {
    return this.histories.has(key);
  }

  get count(): number {
    return this.histories.size;
  }
}
