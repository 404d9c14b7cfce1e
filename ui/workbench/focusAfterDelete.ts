// Where the keyboard goes after a row of a list was deleted: to the row that
// took its place, or to the new last row when the last one went, so the user
// can go on typing where they were; null when no row is left (the owner then
// focuses its add button).

/** The index of the row to focus once the row at `deleted` is gone and `remaining` rows are left; null for none. */
export function rowAfterDelete(remaining: number, deleted: number): number | null {
  if (remaining <= 0) return null;
  return Math.min(Math.max(deleted, 0), remaining - 1);
}

/** Puts the focus into a text field with the caret after its text. */
export function focusAtEnd(el: HTMLElement | null | undefined): void {
  if (!el) return;
  el.focus();
  if (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement) {
    const end = el.value.length;
    try {
      el.setSelectionRange(end, end);
    } catch {
      // an input without a caret
    }
  }
}
