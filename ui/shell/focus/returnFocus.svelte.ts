// Leads the caret back into a form when what is shown changes under it: a
// tab closed (the next one, or the overview, is shown) or a dialog closed
// leaves the focus on nothing or on the button that opened the dialog, so
// keys typed next would go nowhere. The caret goes to the field that last
// had it in what is now shown (see `focusPlaces`); a new record's field is
// asked for by name.
import { tick, untrack } from 'svelte';
import { FocusMemory, goToPlace, isFormField } from './focusPlaces';

export interface Shown {
  /** What is shown: a tab's borehole id, or the overview. */
  view(): string;
  tabs(): readonly string[];
  dialogOpen(): boolean;
}

/** Installs the focus keeping on a window; returns its removal. */
export function keepFocusPlaces(win: Window, shown: Shown): () => void {
  const doc = win.document;
  const memory = new FocusMemory();
  /** The field focused last and the view it was focused in. */
  let current: { el: Element; view: string } | null = null;

  const onFocusIn = (e: FocusEvent) => {
    const el = e.target as Element;
    if (!isFormField(el)) return;
    const view = shown.view();
    current = { el, view };
    memory.remember(view, el);
  };
  // Leaving a field keeps its caret; not when it leaves because its view
  // went (it may be taken off the page after the view changed).
  const onFocusOut = (e: FocusEvent) => {
    const el = e.target as Element;
    if (!isFormField(el) || current?.el !== el || !el.isConnected || shown.view() !== current.view) return;
    memory.remember(current.view, el);
  };

  const stopEffects = $effect.root(() => {
    let was = untrack(() => ({ view: shown.view(), tabs: shown.tabs(), dialog: shown.dialogOpen() }));
    $effect(() => {
      const now = { view: shown.view(), tabs: [...shown.tabs()], dialog: shown.dialogOpen() };
      const closedTab = was.tabs.some((t) => !now.tabs.includes(t));
      const closedDialog = was.dialog && !now.dialog;
      for (const t of was.tabs) if (!now.tabs.includes(t)) memory.forget(t);
      const viewChanged = was.view !== now.view;
      was = now;
      if (now.dialog || !(closedTab || closedDialog)) return;
      // Unless what closed put the caret into a field itself, the keys go on
      // where the work was, not on the button that opened a dialog.
      if (viewChanged || !isFormField(doc.activeElement)) goToPlace(doc, memory.of(now.view));
    });
  });

  win.addEventListener('focusin', onFocusIn, true);
  win.addEventListener('focusout', onFocusOut, true);
  return () => {
    stopEffects();
    win.removeEventListener('focusin', onFocusIn, true);
    win.removeEventListener('focusout', onFocusOut, true);
  };
}

/** Puts the focus into a record's field once the page shows it, its text selected for typing over (a new borehole's name). */
export function focusFieldWhenShown(record: string, field: string): void {
  if (typeof document === 'undefined') return;
  void tick().then(() => goToPlace(document, { record, field, start: 0, end: Number.MAX_SAFE_INTEGER }));
}
