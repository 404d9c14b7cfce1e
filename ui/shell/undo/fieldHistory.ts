// The edit history of one text field: the states before each step, to go
// back to, and the states undone, to go forward again. Typing that goes on
// at the caret, of one kind and without a pause, is one step, as in a
// browser. The history belongs to the text it was made on: when the field's
// text is found changed from outside (a value set by the program, content
// moved between layers), it is forgotten, so an undo never brings back text
// that is no longer there. Which record a history belongs to is its
// keeper's business (`FieldHistories`).

export interface TextState {
  value: string;
  start: number;
  end: number;
}

export type EditKind = 'insert' | 'delete' | 'other';

/** Edits closer together than this (ms) join into one step. */
export const JOIN_MS = 1000;
/** Steps kept per field. */
export const DEPTH = 100;

/** The kind of an edit, by the input event's `inputType`. */
export function editKind(inputType: string): EditKind {
  if (inputType === 'insertText' || inputType === 'insertCompositionText') return 'insert';
  if (inputType.startsWith('delete')) return 'delete';
  return 'other';
}

export class FieldHistory {
  private done: TextState[] = [];
  private undone: TextState[] = [];
  /** The text after the last step or move, and what a next edit joins to. */
  private last: { value: string; kind: EditKind | null; time: number; caret: number } | null = null;

  /** Records an edit from `before` to `after`, made at `time` (ms). */
  edit(before: TextState, after: TextState, kind: EditKind, time: number): void {
    if (this.last && this.last.value !== before.value) this.clear();
    const last = this.last;
    const joins =
      last !== null &&
      this.done.length > 0 &&
      kind !== 'other' &&
      kind === last.kind &&
      time - last.time <= JOIN_MS &&
      before.start === before.end &&
      before.start === last.caret;
    if (!joins) {
      this.done.push(before);
      if (this.done.length > DEPTH) this.done.shift();
    }
    this.undone = [];
    this.last = { value: after.value, kind, time, caret: after.start };
  }

  /** The state to show for an undo from `current`, or null when there is none. */
  undo(current: TextState): TextState | null {
    return this.step(current, this.done, this.undone);
  }

  /** The state to show for a redo from `current`, or null when there is none. */
  redo(current: TextState): TextState | null {
    return this.step(current, this.undone, this.done);
  }

  /** The characters it holds, for bounding the memory of all histories. */
  get size(): number {
    let n = 0;
    for (const s of this.done) n += s.value.length;
    for (const s of this.undone) n += s.value.length;
    return n;
  }

  clear(): void {
    this.done = [];
    this.undone = [];
    this.last = null;
  }

  private step(current: TextState, from: TextState[], to: TextState[]): TextState | null {
    if (!this.last || this.last.value !== current.value) {
      this.clear();
      return null;
    }
    const state = from.pop();
    if (!state) return null;
    to.push(current);
    // The next edit starts a step of its own.
    this.last = { value: state.value, kind: null, time: -Infinity, caret: state.start };
    return state;
  }
}
