// The one global keyboard map. `matchKey` is pure: it reads a key press and the
// few facts of the view it depends on, and names the action of the first row
// that matches, or null when the key is to pass through untouched. The frame
// suppresses the default of every matched key and then runs its action.

export type KeyAction =
  | { kind: 'closeOverlays' }
  | { kind: 'toggleShortcuts' }
  | { kind: 'palette' }
  | { kind: 'paletteSite' }
  | { kind: 'overview' }
  | { kind: 'reopen' }
  | { kind: 'print' }
  | { kind: 'cycle'; step: 1 | -1 }
  | { kind: 'tab'; position: number }
  | { kind: 'closeTab' }
  | { kind: 'newBorehole' }
  | { kind: 'exportSvg' }
  | { kind: 'zoomIn' }
  | { kind: 'zoomOut' }
  | { kind: 'zoomReset' }
  | { kind: 'panel'; position: number }
  | { kind: 'layerStep'; step: 1 | -1 }
  | { kind: 'insertLayer' }
  | { kind: 'splitLayer' }
  | { kind: 'deleteLayer' };

/** The parts of a keyboard event the map reads. */
export interface KeyPress {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

export interface KeyContext {
  /** The quick search, the shortcuts dialog or the about dialog is open. */
  dialogOpen: boolean;
  helpMenu: boolean;
  /** A borehole is open in the workbench. */
  hasCurrent: boolean;
  /** The key was pressed in a text input, text area, select or editable element. */
  inTextField: boolean;
}

export const ZOOM_MIN = 0.4;
export const ZOOM_MAX = 2.5;
export const ZOOM_STEP = 0.1;

const round2 = (n: number): number => Math.round(n * 100) / 100;

/** One zoom step in (+1) or out (−1), rounded to two decimals and kept within the limits. */
export function stepZoom(zoom: number, direction: 1 | -1): number {
  return direction > 0
    ? Math.min(ZOOM_MAX, round2(zoom + ZOOM_STEP))
    : Math.max(ZOOM_MIN, round2(zoom - ZOOM_STEP));
}

/**
 * The digit a press stands for, or null: its key value when that is a digit,
 * otherwise the digit of its physical key on the digit row. On layouts whose
 * digit row gives letters or signs without Shift (Czech gives "+ěščřžýáíé")
 * Ctrl+1 then still means the first tab, as browsers read it.
 */
export function digitOf(e: Pick<KeyPress, 'key' | 'code'>): number | null {
  const value = keyValue(e);
  if (value.length === 1 && value >= '0' && value <= '9') return Number(value);
  const physical = /^Digit(\d)$/.exec(e.code);
  return physical ? Number(physical[1]) : null;
}

// The key value of the physical keys the map uses whose value does not
// depend on the layout, or not for the rows that use them.
const CODE_KEYS: Readonly<Record<string, string>> = {
  Tab: 'Tab',
  Enter: 'Enter',
  NumpadEnter: 'Enter',
  Escape: 'Escape',
  Delete: 'Delete',
  ArrowUp: 'ArrowUp',
  ArrowDown: 'ArrowDown',
  Slash: '/',
  Equal: '=',
  Minus: '-',
  NumpadAdd: '+',
  NumpadSubtract: '-',
};

/**
 * The key value a press is matched by. Some presses reach the page without
 * one: WebKitGTK gives Shift+Tab (X sends ISO_Left_Tab) the key
 * "Unidentified" and the code "Tab". Such a press is read by its physical
 * key: a letter or digit key by its US value, the keys above by theirs.
 */
export function keyValue(e: Pick<KeyPress, 'key' | 'code'>): string {
  if (e.key !== 'Unidentified' && e.key !== '') return e.key;
  const letterOrDigit = /^(?:Key([A-Z])|Digit(\d))$/.exec(e.code);
  if (letterOrDigit) return (letterOrDigit[1] ?? letterOrDigit[2]).toLowerCase();
  if (/^F\d{1,2}$/.test(e.code)) return e.code;
  return CODE_KEYS[e.code] ?? e.key;
}

export function matchKey(e: KeyPress, c: KeyContext): KeyAction | null {
  const ctrl = e.ctrlKey || e.metaKey;
  const shift = e.shiftKey;
  const value = keyValue(e);
  const key = value.length === 1 ? value.toLowerCase() : value;
  const digit = digitOf(e);
  const position = digit !== null && digit > 0 ? digit : 0;

  if (key === 'Escape') {
    // With nothing to close Escape passes through, and no later row is tried.
    return c.dialogOpen || c.helpMenu ? { kind: 'closeOverlays' } : null;
  }
  // The physical slash key counts whatever it gives, except where it gives
  // "-" (Czech and German layouts): there Ctrl with it zooms out.
  if (key === 'F1' || (ctrl && (key === '/' || (e.code === 'Slash' && key !== '-')))) return { kind: 'toggleShortcuts' };
  if (ctrl && !shift && key === 'k') return { kind: 'palette' };
  if (ctrl && !shift && key === 'l') return { kind: 'paletteSite' };
  if (ctrl && shift && key === 'l') return { kind: 'overview' };
  if (ctrl && shift && key === 't') return { kind: 'reopen' };
  if (ctrl && key === 'p') return { kind: 'print' };

  if (c.dialogOpen) return null;

  if (ctrl && key === 'Tab') return { kind: 'cycle', step: shift ? -1 : 1 };
  if (ctrl && !shift && position > 0) return { kind: 'tab', position };
  if (ctrl && key === 'w') return { kind: 'closeTab' };

  if (!c.hasCurrent) return null;

  if (ctrl && key === 'n') return { kind: 'newBorehole' };
  if (ctrl && key === 'e') return { kind: 'exportSvg' };
  if (ctrl && (key === '+' || key === '=')) return { kind: 'zoomIn' };
  if (ctrl && key === '-') return { kind: 'zoomOut' };
  if (ctrl && digit === 0) return { kind: 'zoomReset' };
  if (e.altKey && !ctrl && position > 0) return { kind: 'panel', position };
  if (e.altKey && key === 'ArrowUp') return { kind: 'layerStep', step: -1 };
  if (e.altKey && key === 'ArrowDown') return { kind: 'layerStep', step: 1 };
  if (ctrl && key === 'Enter') return { kind: 'insertLayer' };
  if (ctrl && key === 'd') return { kind: 'splitLayer' };
  if (ctrl && key === 'Delete' && !c.inTextField) return { kind: 'deleteLayer' };
  return null;
}

// Inputs that take no typed text; Ctrl+Delete still deletes a layer from them.
const NON_TEXT_INPUTS = new Set(['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color', 'file', 'image']);

/** Whether a key event's target is a text input, text area, select or editable element. */
export function isTextField(target: EventTarget | null): boolean {
  if (!target || typeof (target as Element).tagName !== 'string') return false;
  const el = target as HTMLElement;
  const tag = el.tagName.toLowerCase();
  if (tag === 'input') return !NON_TEXT_INPUTS.has((el as HTMLInputElement).type);
  if (tag === 'textarea' || tag === 'select') return true;
  if (el.isContentEditable) return true;
  const editable = el.closest?.('[contenteditable]');
  return !!editable && editable.getAttribute('contenteditable') !== 'false';
}
