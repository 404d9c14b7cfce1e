// Undo and redo in every text field of the page, on the keys of
// `matchHistoryKey`. Each field keeps its own history (`FieldHistory`), so
// an undo stays within the field the focus is in, and within the record
// that field shows: a field names its record through the nearest
// `data-record` attribute, and a history made for another record is
// forgotten. An undone text goes back into the field as an input event, the
// way typed text does, so the owner stores it, the sheet follows and the
// save pass picks it up. The default of the keys is suppressed, so a browser
// that has its own undo does not undo a second time.
import { editKind, FieldHistory, type TextState } from './fieldHistory';
import { matchHistoryKey } from './undoKeys';

type TextControl = HTMLInputElement | HTMLTextAreaElement;

// Input types whose text a user edits.
const TEXT_INPUTS = new Set(['text', 'search', 'url', 'tel', 'email', 'password', '']);

function textControl(el: EventTarget | Element | null): TextControl | null {
  if (!el || typeof (el as Element).tagName !== 'string') return null;
  const tag = (el as Element).tagName.toLowerCase();
  if (tag === 'textarea') return el as HTMLTextAreaElement;
  if (tag === 'input' && TEXT_INPUTS.has((el as HTMLInputElement).type)) return el as HTMLInputElement;
  return null;
}

function stateOf(el: TextControl): TextState {
  const start = el.selectionStart ?? el.value.length;
  return { value: el.value, start, end: el.selectionEnd ?? start };
}

const recordOf = (el: Element): string | null => el.closest('[data-record]')?.getAttribute('data-record') ?? null;

/** Installs undo and redo on a window; returns its removal. */
export function keepFieldHistory(win: Window = window): () => void {
  const doc = win.document;
  const histories = new WeakMap<Element, { history: FieldHistory; record: string | null }>();
  let before: { el: TextControl; state: TextState } | null = null;
  let applying = false;

  const historyOf = (el: TextControl) => {
    const record = recordOf(el);
    let entry = histories.get(el);
    if (!entry) histories.set(el, (entry = { history: new FieldHistory(), record }));
    if (entry.record !== record) {
      entry.history.clear();
      entry.record = record;
    }
    return entry.history;
  };

  const onBeforeInput = (e: Event) => {
    const el = textControl(e.target);
    before = el && !applying ? { el, state: stateOf(el) } : null;
  };

  const onInput = (e: Event) => {
    const el = textControl(e.target);
    if (!el || applying) return;
    if (before?.el === el) {
      const kind = editKind((e as InputEvent).inputType ?? '');
      historyOf(el).edit(before.state, stateOf(el), kind, e.timeStamp);
    }
    before = null;
  };

  const onKeyDown = (e: KeyboardEvent) => {
    const command = matchHistoryKey(e);
    if (!command) return;
    // The focus, not the target: a key that a click overtook has been led
    // back to the field it was typed in.
    const el = textControl(doc.activeElement);
    if (!el) return;
    e.preventDefault();
    if (el.readOnly || el.disabled) return;
    const history = historyOf(el);
    const current = stateOf(el);
    const next = command === 'undo' ? history.undo(current) : history.redo(current);
    if (!next) return;
    applying = true;
    try {
      el.value = next.value;
      el.setSelectionRange(next.start, next.end);
      el.dispatchEvent(
        new InputEvent('input', { bubbles: true, inputType: command === 'undo' ? 'historyUndo' : 'historyRedo' }),
      );
    } finally {
      applying = false;
    }
  };

  win.addEventListener('beforeinput', onBeforeInput, true);
  win.addEventListener('input', onInput, true);
  win.addEventListener('keydown', onKeyDown, true);
  return () => {
    win.removeEventListener('beforeinput', onBeforeInput, true);
    win.removeEventListener('input', onInput, true);
    win.removeEventListener('keydown', onKeyDown, true);
  };
}
