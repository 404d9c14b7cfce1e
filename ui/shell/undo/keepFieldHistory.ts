// Undo and redo in every text field of the page, on the keys of
// `matchHistoryKey`. A history belongs to one field of one record: a field
// names its record through the nearest `data-record` attribute and itself
// through its `name` (or id), so an undo stays within the field the focus
// is in and within the record that field shows now, even where the same
// input shows one record after another, and it is still there when the user
// comes back to the record. A field that names neither keeps a history of
// its own element. The text an input method composes (a dead key's mark
// waiting for its letter) is no step: the edit is the composition's result.
// An undone text goes back into the field as an input event, the way typed
// text does, so the owner stores it, the sheet follows and the save pass
// picks it up. The default of the keys is suppressed, so a browser that has
// its own undo does not undo a second time.
import { editKind, type TextState } from './fieldHistory';
import { fieldKey, FieldHistories } from './fieldHistories';
import { fieldNameOf, recordOf } from './fieldIdentity';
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

// The inputs of a composition under way, and of its result put in after it ended.
const COMPOSITION_INPUTS = new Set(['insertCompositionText', 'deleteCompositionText', 'insertFromComposition']);

function stateOf(el: TextControl): TextState {
  const start = el.selectionStart ?? el.value.length;
  return { value: el.value, start, end: el.selectionEnd ?? start };
}

/** Installs undo and redo on a window; returns its removal. */
export function keepFieldHistory(win: Window = window): () => void {
  const doc = win.document;
  const histories = new FieldHistories();
  // Fields that name no record or no name of their own are told apart by their element.
  const serials = new WeakMap<Element, number>();
  let nextSerial = 0;
  let before: { el: TextControl; state: TextState } | null = null;
  /** A composition not yet recorded: its field and the state before its first change. */
  let composed: { el: TextControl; state: TextState } | null = null;
  let applying = false;

  const keyOf = (el: TextControl): string => {
    let name = fieldNameOf(el);
    if (name === null) {
      let serial = serials.get(el);
      if (serial === undefined) serials.set(el, (serial = ++nextSerial));
      name = `#${serial}`;
    }
    return fieldKey(recordOf(el) ?? '', name);
  };

  const record = (el: TextControl, from: TextState, inputType: string, time: number) => {
    const key = keyOf(el);
    histories.of(key).edit(from, stateOf(el), editKind(inputType), time);
    histories.trim(key);
  };

  // A composition's result is one typed edit from the state before it.
  // Engines end it differently: one puts the result in at compositionend,
  // another takes the mark out, ends the composition, and then puts the
  // result in as an input of its own ("insertFromComposition").
  const commitComposition = (time: number) => {
    const c = composed;
    composed = null;
    if (c && c.el.isConnected && c.el.value !== c.state.value) record(c.el, c.state, 'insertCompositionText', time);
  };

  const onBeforeInput = (e: Event) => {
    const el = textControl(e.target);
    before = null;
    if (!el || applying) return;
    const input = e as InputEvent;
    if (input.isComposing || COMPOSITION_INPUTS.has(input.inputType)) {
      if (composed?.el !== el) {
        commitComposition(e.timeStamp);
        composed = { el, state: stateOf(el) };
      }
      return;
    }
    commitComposition(e.timeStamp);
    before = { el, state: stateOf(el) };
  };

  const onInput = (e: Event) => {
    const el = textControl(e.target);
    if (!el || applying) return;
    const inputType = (e as InputEvent).inputType ?? '';
    // What a composition shows meanwhile (a dead key's mark) is no step.
    if (composed?.el === el) {
      if (inputType === 'insertFromComposition') commitComposition(e.timeStamp);
      return;
    }
    if (before?.el === el) record(el, before.state, inputType, e.timeStamp);
    before = null;
  };

  const onCompositionEnd = (e: Event) => {
    if (composed && composed.el === e.target && composed.el.value !== composed.state.value) commitComposition(e.timeStamp);
  };

  const onKeyDown = (e: KeyboardEvent) => {
    const command = matchHistoryKey(e);
    if (!command || e.isComposing) return;
    // A composition ended without a result is over now.
    commitComposition(e.timeStamp);
    // The focus, not the target: a key that a click overtook has been led
    // back to the field it was typed in.
    const el = textControl(doc.activeElement);
    if (!el) return;
    e.preventDefault();
    if (el.readOnly || el.disabled) return;
    const history = histories.of(keyOf(el));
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

  const listeners: [string, (e: never) => void][] = [
    ['compositionend', onCompositionEnd],
    ['beforeinput', onBeforeInput],
    ['input', onInput],
    ['keydown', onKeyDown],
  ];
  for (const [type, fn] of listeners) win.addEventListener(type, fn as EventListener, true);
  return () => {
    for (const [type, fn] of listeners) win.removeEventListener(type, fn as EventListener, true);
  };
}
