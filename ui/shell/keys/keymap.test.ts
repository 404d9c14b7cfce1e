// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { isTextField, keyValue, matchKey, stepZoom, type KeyContext, type KeyPress } from './keymap';

/** "Ctrl+Shift+L" style key descriptions; "Meta" stands in for Ctrl. */
function press(combo: string, code = ''): KeyPress {
  const parts = combo === '+' ? ['+'] : combo.split(/\+(?!$)/);
  const key = parts[parts.length - 1];
  const mods = new Set(parts.slice(0, -1));
  return {
    key,
    code,
    ctrlKey: mods.has('Ctrl'),
    metaKey: mods.has('Meta'),
    shiftKey: mods.has('Shift'),
    altKey: mods.has('Alt'),
  };
}

const editing: KeyContext = { dialogOpen: false, helpMenu: false, hasCurrent: true, inTextField: false };
const overview: KeyContext = { ...editing, hasCurrent: false };
const searching: KeyContext = { ...editing, dialogOpen: true };
const helpOpen: KeyContext = { ...editing, helpMenu: true };
const inField: KeyContext = { ...editing, inTextField: true };

describe('keyboard map', () => {
  it.each<[string, KeyContext, string | null]>([
    ['Escape', editing, null],
    ['Escape', searching, 'closeOverlays'],
    ['Escape', helpOpen, 'closeOverlays'],
    ['F1', editing, 'toggleShortcuts'],
    ['Ctrl+/', editing, 'toggleShortcuts'],
    ['Meta+/', overview, 'toggleShortcuts'],
    ['Ctrl+k', searching, 'palette'],
    ['Ctrl+K', editing, 'palette'], // caps lock: letters compare case-insensitively
    ['Ctrl+Shift+K', editing, null],
    ['Ctrl+l', editing, 'paletteSite'],
    ['Ctrl+Shift+L', editing, 'overview'],
    ['Ctrl+Shift+T', searching, 'reopen'],
    ['Ctrl+t', editing, null],
    ['Ctrl+p', searching, 'print'],
    ['Ctrl+Shift+P', overview, 'print'],
    ['p', editing, null],
    // The stop row for the dialogs: nothing below acts, the help menu does not count.
    ['Ctrl+Tab', searching, null],
    ['Ctrl+1', searching, null],
    ['Ctrl+w', searching, null],
    ['Ctrl+n', searching, null],
    ['Ctrl+Tab', helpOpen, 'cycle:1'],
    ['Ctrl+Shift+Tab', editing, 'cycle:-1'],
    ['Ctrl+3', overview, 'tab:3'],
    ['Ctrl+Shift+3', editing, null],
    ['Ctrl+w', overview, 'closeTab'],
    // The stop row for the overview: borehole keys do nothing there.
    ['Ctrl+n', overview, null],
    ['Ctrl+e', overview, null],
    ['Ctrl+=', overview, null],
    ['Ctrl+n', editing, 'newBorehole'],
    ['Ctrl+Shift+N', editing, 'newBorehole'],
    ['Ctrl+e', editing, 'exportSvg'],
    ['Ctrl++', editing, 'zoomIn'],
    ['Ctrl+=', editing, 'zoomIn'],
    ['Ctrl+-', editing, 'zoomOut'],
    ['Ctrl+0', editing, 'zoomReset'],
    ['Alt+1', editing, 'panel:1'],
    ['Alt+9', inField, 'panel:9'],
    ['Ctrl+Alt+1', editing, 'tab:1'],
    ['Alt+ArrowUp', editing, 'layerStep:-1'],
    ['Ctrl+Alt+ArrowDown', editing, 'layerStep:1'],
    ['ArrowDown', editing, null],
    ['Ctrl+Enter', inField, 'insertLayer'],
    ['Ctrl+d', inField, 'splitLayer'],
    ['Ctrl+Delete', editing, 'deleteLayer'],
    ['Ctrl+Delete', inField, null],
    ['Delete', editing, null],
  ])('%s (%o) gives %s', (combo, context, expected) => {
    const action = matchKey(press(combo), context);
    const text = action === null ? null : [action.kind, ...Object.entries(action).filter(([k]) => k !== 'kind').map(([, v]) => v)].join(':');
    expect(text).toBe(expected);
  });

  // Presses without a key value are read by their physical key. WebKitGTK
  // sends Ctrl+Shift+Tab (X's ISO_Left_Tab) that way.
  it.each<[string, string, KeyContext, string | null]>([
    ['Ctrl+Shift+Unidentified', 'Tab', editing, 'cycle:-1'],
    ['Ctrl+Unidentified', 'Tab', overview, 'cycle:1'],
    ['Ctrl+Shift+Unidentified', 'Tab', searching, null],
    ['Shift+Unidentified', 'Tab', editing, null],
    ['Ctrl+Unidentified', 'KeyK', editing, 'palette'],
    ['Ctrl+Unidentified', 'Digit2', overview, 'tab:2'],
    ['Alt+Unidentified', 'Digit4', editing, 'panel:4'],
    ['Ctrl+Unidentified', 'NumpadEnter', editing, 'insertLayer'],
    ['Ctrl+Unidentified', 'NumpadSubtract', editing, 'zoomOut'],
    ['Unidentified', 'Escape', helpOpen, 'closeOverlays'],
    ['Unidentified', 'F1', editing, 'toggleShortcuts'],
    ['Ctrl+Unidentified', 'IntlBackslash', editing, null],
  ])('%s with the code %s (%o) gives %s', (combo, code, context, expected) => {
    const action = matchKey(press(combo, code), context);
    const text = action === null ? null : [action.kind, ...Object.entries(action).filter(([k]) => k !== 'kind').map(([, v]) => v)].join(':');
    expect(text).toBe(expected);
  });

  it('a key value is read from the key, a missing one from the physical key', () => {
    expect(keyValue({ key: '+', code: 'Digit1' })).toBe('+');
    expect(keyValue({ key: 'Unidentified', code: 'KeyQ' })).toBe('q');
    expect(keyValue({ key: 'Unidentified', code: 'Lang1' })).toBe('Unidentified');
  });

  // The Czech layout: the digit row gives "+ěščřžýáíé" without Shift and the
  // digits with it; the physical slash key gives "-", and "/" lies on
  // Shift with the key right of P. The digit rows go by the physical digit
  // key when the key value is no digit.
  it.each<[string, string, KeyContext, string | null]>([
    ['Ctrl++', 'Digit1', overview, 'tab:1'],
    ['Ctrl+ě', 'Digit2', overview, 'tab:2'],
    ['Ctrl+í', 'Digit9', editing, 'tab:9'],
    ['Ctrl+Shift+1', 'Digit1', editing, null], // the tab row is without Shift
    ['Ctrl+é', 'Digit0', editing, 'zoomReset'],
    ['Alt++', 'Digit1', editing, 'panel:1'],
    ['Alt+á', 'Digit8', editing, 'panel:8'],
    ['Ctrl+-', 'Slash', editing, 'zoomOut'],
    ['Ctrl+Shift+_', 'Slash', editing, 'toggleShortcuts'],
    ['Ctrl+Shift+/', 'BracketLeft', editing, 'toggleShortcuts'],
    ['Ctrl+=', 'Minus', editing, 'zoomIn'],
    ['Ctrl+Shift+%', 'Minus', editing, null],
    // US layout: the same physical keys by their own values.
    ['Ctrl+1', 'Digit1', overview, 'tab:1'],
    ['Ctrl+0', 'Digit0', editing, 'zoomReset'],
    ['Ctrl+/', 'Slash', editing, 'toggleShortcuts'],
    ['Ctrl+-', 'Minus', editing, 'zoomOut'],
    ['Ctrl++', 'Equal', editing, 'zoomIn'],
    ['/', 'Slash', editing, null],
    ['ě', 'Digit2', editing, null],
  ])('Czech and US layouts: %s on %s (%o) gives %s', (combo, code, context, expected) => {
    const action = matchKey(press(combo, code), context);
    const text = action === null ? null : [action.kind, ...Object.entries(action).filter(([k]) => k !== 'kind').map(([, v]) => v)].join(':');
    expect(text).toBe(expected);
  });
});

describe('zoom steps', () => {
  it.each([
    [2.4, 1, 2.5],
    [2.5, 1, 2.5],
    [0.5, -1, 0.4],
    [0.4, -1, 0.4],
    [1, -1, 0.9],
    [0.7, 1, 0.8], // 0.7 + 0.1 is 0.7999… before rounding
    [1.23, 1, 1.33],
  ] as const)('%d by %d gives %d', (zoom, dir, result) => {
    expect(stepZoom(zoom, dir)).toBe(result);
  });
});

describe('text fields', () => {
  it.each([
    ['<input type="text">', true],
    ['<input>', true],
    ['<input type="number">', true],
    ['<input type="checkbox">', false],
    ['<textarea></textarea>', true],
    ['<select></select>', true],
    ['<div contenteditable="true"><span>x</span></div>', true],
    ['<button>x</button>', false],
    ['<div></div>', false],
  ])('%s is a text field: %s', (html, expected) => {
    const box = document.createElement('div');
    box.innerHTML = html;
    const el = box.firstElementChild!;
    const target = el.querySelector('span') ?? el;
    expect(isTextField(target)).toBe(expected);
  });

  it('a window target is no text field', () => {
    expect(isTextField(window)).toBe(false);
    expect(isTextField(null)).toBe(false);
  });
});
