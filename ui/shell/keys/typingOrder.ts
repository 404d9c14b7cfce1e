// Keeps typed keys ahead of a click that overtakes them. The web view hands
// mouse events to the page while key events still wait in their own queue,
// one at a time, so when the page falls behind fast typing, a click arrives
// before the last keys typed ahead of it. Every event carries the time it
// was made on the user's side, so such a key is told by a time stamp earlier
// than the click's.
//
// - A click into another text field lets the focus move at once; a key
//   typed before it is handled in the field that had the focus before the
//   click (with the caret where it was), and the click's focus and caret
//   come back with the first key typed after the click, or once the
//   overtaken keys have been handled.
// - A click on a drop-down lets its press through too, so its list opens
//   at once; a key typed before it is not led back (the list would close
//   with the focus), its text goes into the field it was typed in, at the
//   caret there, and nothing of it reaches the list.
// - A click on anything else (a button, a list row, a tab, the sheet) may
//   act, so it is held back while keys may still be on their way, that is
//   while the page handles keys well after they were made: it does not
//   reach the page until a key typed after it arrives or no key has come
//   for a while. The keys land in their field and record first; then the
//   click moves the focus and acts as it would have, and no key acts on the
//   clicked control.

import { isTextField } from './keymap';
import { replayClick, type HeldEvent } from './replayClick';

/** How long after the last overtaken key the click's focus is given back without a later key (ms). */
export const RESTORE_MS = 250;
/** A click this soon after a key (ms, as the page handles them) may have overtaken keys still on their way. */
export const TYPING_MS = 1500;
/** A held click is let through once no key has come for this long (ms), while the page keeps up with the keys. */
export const QUIET_MS = 150;
/** A key handled this long after it was made (ms) tells that the page is behind the keys. */
export const BEHIND_MS = 100;
/** While the page is behind, the quiet that lets a click through is this many of its recent gaps between keys. */
export const QUIET_GAPS = 3;
/** The longest quiet asked for (ms). */
export const MAX_QUIET_MS = 2000;
/** Nothing is held longer than this (ms). */
export const MAX_HOLD_MS = 10_000;

const HELD_TYPES = ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click', 'dblclick', 'auxclick', 'contextmenu'];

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

/**
 * Puts the text of a key into the field at its place without focusing it,
 * as typing there would: through input events, so the owner stores it and
 * the undo history records it. Keys that edit no text are dropped.
 */
export function typeAt(place: Place, e: KeyboardEvent): void {
  const el = place.el as TextControl;
  if (e.ctrlKey || e.metaKey || typeof el.setRangeText !== 'function') return;
  const start = place.start ?? el.value.length;
  const end = place.end ?? start;
  let text = '';
  let from = start;
  let to = end;
  let inputType: string;
  if ([...e.key].length === 1) [text, inputType] = [e.key, 'insertText'];
  else if (e.key === 'Enter' && el.tagName.toLowerCase() === 'textarea') [text, inputType] = ['\n', 'insertLineBreak'];
  else if (e.key === 'Backspace') [from, inputType] = [start === end ? Math.max(0, start - 1) : start, 'deleteContentBackward'];
  else if (e.key === 'Delete') [to, inputType] = [start === end ? Math.min(el.value.length, end + 1) : end, 'deleteContentForward'];
  else return;
  const data = text === '' ? null : text;
  el.dispatchEvent(new InputEvent('beforeinput', { bubbles: true, cancelable: true, inputType, data }));
  el.setRangeText(text, from, to, 'end');
  el.dispatchEvent(new InputEvent('input', { bubbles: true, inputType, data }));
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
  const now = () => win.performance.now();
  /** The last press of a mouse button: its time and where the focus was before it. */
  let click: { time: number; before: Place | null } | null = null;
  /** Where the click put the focus, while the overtaken keys go to the field before it. */
  let clicked: Place | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  /** When the page last handled a key press (page time), how long after it was made, and the recent gaps between keys. */
  let lastKeyAt = -Infinity;
  let lastLag = 0;
  let gaps: number[] = [];
  /** A click held back until the keys typed before it are through. */
  let held: { time: number; since: number; events: HeldEvent[] } | null = null;
  let holdTimer: ReturnType<typeof setTimeout> | null = null;
  let replaying = false;

  const giveBack = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (clicked && clicked.el.isConnected) goTo(clicked);
    clicked = null;
  };

  const release = () => {
    if (holdTimer !== null) clearTimeout(holdTimer);
    holdTimer = null;
    const events = held?.events ?? [];
    held = null;
    click = null;
    replaying = true;
    try {
      replayClick(doc, events);
    } finally {
      replaying = false;
    }
  };

  // How long no key must come before the keys typed ahead of the click
  // count as through. While the page keeps up, a key typed before the click
  // would have come at once. While it is behind, the keys come at its own
  // pace, one after each of its turns (a redraw of the sheet may take
  // long): the quiet is a few of its recent gaps.
  const quietNeeded = () => {
    if (lastLag < BEHIND_MS) return QUIET_MS;
    return Math.min(MAX_QUIET_MS, Math.max(QUIET_MS, QUIET_GAPS * Math.max(0, ...gaps)));
  };

  // Waits until no key has come for that long, twice in a row: a key
  // already waiting in the page's queue when the first check runs gets its
  // turn before the second.
  const settle = (confirmed = false) => {
    if (holdTimer !== null) clearTimeout(holdTimer);
    const quietFor = now() - lastKeyAt;
    const needed = quietNeeded();
    const wait = Math.max(quietFor >= needed ? 30 : needed - quietFor, 0);
    holdTimer = setTimeout(() => {
      holdTimer = null;
      if (!held) return;
      const quiet = now() - lastKeyAt >= quietNeeded();
      if ((quiet && confirmed) || now() - held.since > MAX_HOLD_MS) release();
      else settle(quiet);
    }, wait);
  };

  const onMouse = (e: Event) => {
    if (replaying) return;
    const mouse = e as MouseEvent;
    // Only while the page is behind the keys can one still be on its way:
    // a page that keeps up has each key before the hand reaches the mouse.
    const behind = lastLag >= BEHIND_MS && now() - lastKeyAt < TYPING_MS;
    if (!held && e.type === 'pointerdown' && !isTextField(e.target) && behind) {
      held = { time: e.timeStamp, since: now(), events: [] };
      settle();
    }
    if (!held) return;
    held.events.push({ event: mouse, target: e.target as EventTarget });
    // Nothing of the click reaches the page yet; the press neither moves
    // the focus nor starts a selection.
    e.stopImmediatePropagation();
    if (e.type !== 'pointerdown') e.preventDefault();
  };

  const onPointerDown = (e: Event) => {
    if (replaying || held) return;
    if (clicked) giveBack();
    click = { time: e.timeStamp, before: placeOf(doc.activeElement) };
  };

  const onKeyDown = (e: Event) => {
    const at = now();
    if (at - lastKeyAt < TYPING_MS) gaps = [...gaps.slice(-7), at - lastKeyAt];
    else gaps = [];
    lastKeyAt = at;
    lastLag = at - e.timeStamp;
    if (held) {
      // A key typed after the held click: the click goes first, and the key
      // follows wherever the click put the focus.
      if (e.timeStamp >= held.time) release();
      else settle();
      return;
    }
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
      // Only a click from one text field into another gets here: any other
      // click was held back while keys could still come.
      if (doc.activeElement === before.el || !isTextField(doc.activeElement)) return;
      if (doc.activeElement?.tagName.toLowerCase() === 'select') {
        // The click opened the list: the key types where it was typed, and
        // where its text ends the next overtaken key goes on.
        e.preventDefault();
        typeAt(before, e as KeyboardEvent);
        click.before = placeOf(before.el);
        return;
      }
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

  // The hold goes first: a held press is not a click for the field logic.
  for (const type of HELD_TYPES) win.addEventListener(type, onMouse, true);
  win.addEventListener('pointerdown', onPointerDown, true);
  win.addEventListener('keydown', onKeyDown, true);
  return () => {
    if (timer !== null) clearTimeout(timer);
    if (holdTimer !== null) clearTimeout(holdTimer);
    for (const type of HELD_TYPES) win.removeEventListener(type, onMouse, true);
    win.removeEventListener('pointerdown', onPointerDown, true);
    win.removeEventListener('keydown', onKeyDown, true);
  };
}
