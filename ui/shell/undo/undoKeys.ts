// The keys of undo and redo in a text field. The web view of the desktop
// program binds none, so the page does; it matches the character a key
// gives, as the keyboard map does, so on layouts that swap Z and Y (Czech,
// German) Ctrl+Z is the key labelled Z.
import { keyValue, type KeyPress } from '../keys/keymap';

export type HistoryCommand = 'undo' | 'redo';

/** Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo; anything else is null. */
export function matchHistoryKey(e: KeyPress): HistoryCommand | null {
  // AltGr reaches the page as Ctrl+Alt on some systems: it types characters.
  if (!(e.ctrlKey || e.metaKey) || e.altKey) return null;
  const key = keyValue(e).toLowerCase();
  if (key === 'z') return e.shiftKey ? 'redo' : 'undo';
  if (key === 'y' && !e.shiftKey) return 'redo';
  return null;
}
