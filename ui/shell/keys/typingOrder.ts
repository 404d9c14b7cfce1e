// Keeps typed text in the field it was typed into when a click overtakes it.
// The web view hands mouse presses to the page while key presses still wait
// in their own queue, one at a time, so when the page falls behind fast
// typing, a click into another field arrives before the last keys typed
// ahead of it. Every event carries the time it was made on the user's
// side, so such a key is told by a time stamp earlier than the click's:
// it is handled in the field that had the focus before the click (with the
// caret where it was), and the click's focus and caret come back with the
// first key typed after the click, or once the overtaken keys have been
// handled. Only a click from one text field into another is handled so.

import { isTextField } from './keymap';

/** How long after the last overtaken key the click's focus is given back without a later key (ms). */
export const RESTORE_MS = 250;

interface Place {
  el: HTMLElement;
  start: number | null;
  end: number | null;
}

type TextControl = HTMLInputElement | HTMLTextAreaElement;

function placeOf(el: Element | null): Place | null {
  if (!el || !(el as HTMLElement).focus) return null;
  const control = el as TextControl;
  const hasCaret = typeof control.selectionStart === 'number';
  return { el: el as HTMLElement, start: hasCaret ? control.selectionStart : null, end: hasCaret ? control.selectionEnd : null };
}

function goTo(place: Place): void {
  place.el.focus({ preventScroll: true });
  if (place.start !== null && place.end !== null) {
    try {
      (place.el as TextControl).setSelectionRange(place.start, place.end);
    } catch {
      // a control without a caret (e.g. a number input): the focus is enough
    }
  }
}

/** Installs the order keeper on a window (in the capture phase, ahead of the page's listeners); returns its removal. */
export function keepTypingOrder(win: Window = window): () => void {
  const doc = win.document;
  /** The last press of a mouse button: its time and where the focus was before it. */
  let click: { time: number; before: Place | null } | null = null;
  /** Where the click put the focus, while the overtaken keys go to the field before it. */
  let clicked: Place | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;

  const giveBack = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (clicked && clicked.el.isConnected) goTo(clicked);
    clicked = null;
  };

  const onPointerDown = (e: Event) => {
    if (clicked) giveBack();
    click = { time: e.timeStamp, before: placeOf(doc.activeElement) };
  };

  const onKeyDown = (e: Event) => {
    if (!click) return;
    if (e.timeStamp >= click.time) {
      // Typed after the click: it goes where the click put the focus.
      if (clicked) giveBack();
      click = null;
      return;
    }
    const before = click.before;
    if (!before || !before.el.isConnected || !isTextField(before.el)) return;
    if (!clicked) {
      // Only a click from one text field into another is undone for these
      // keys: a click on a button may already have acted (shown another
      // layer in the same field), and the keys must not follow it there.
      if (doc.activeElement === before.el || !isTextField(doc.activeElement)) return;
      clicked = placeOf(doc.activeElement);
      if (!clicked) return;
      goTo(before);
    }
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => {
      // Where the text went is where the next overtaken key (if any) continues.
      if (click?.before) click.before = placeOf(click.before.el);
      giveBack();
    }, RESTORE_MS);
  };

  win.addEventListener('pointerdown', onPointerDown, true);
  win.addEventListener('keydown', onKeyDown, true);
  return () => {
    if (timer !== null) clearTimeout(timer);
    win.removeEventListener('pointerdown', onPointerDown, true);
    win.removeEventListener('keydown', onKeyDown, true);
  };
}
