import { describe, expect, it } from 'vitest';
import { matchHistoryKey } from './undoKeys';

const press = (key: string, mods: string[] = [], code = '') => ({
  key,
  code,
  ctrlKey: mods.includes('ctrl'),
  metaKey: mods.includes('meta'),
  shiftKey: mods.includes('shift'),
  altKey: mods.includes('alt'),
});

describe('undo and redo keys', () => {
  // [what, key, modifiers, physical key, command]
  it.each<[string, string, string[], string, string | null]>([
    ['Ctrl+Z on the US layout', 'z', ['ctrl'], 'KeyZ', 'undo'],
    ['Ctrl+Z with caps lock', 'Z', ['ctrl'], 'KeyZ', 'undo'],
    ['Meta+Z', 'z', ['meta'], 'KeyZ', 'undo'],
    ['Ctrl+Shift+Z', 'Z', ['ctrl', 'shift'], 'KeyZ', 'redo'],
    ['Ctrl+Y', 'y', ['ctrl'], 'KeyY', 'redo'],
    // Czech and German layouts: Z lies where the US layout has Y; the character counts.
    ['Czech Ctrl+Z (the US Y key)', 'z', ['ctrl'], 'KeyY', 'undo'],
    ['Czech Ctrl+Y (the US Z key)', 'y', ['ctrl'], 'KeyZ', 'redo'],
    ['Czech Ctrl+Shift+Z', 'Z', ['ctrl', 'shift'], 'KeyY', 'redo'],
    ['a key without its value, read by its position', 'Unidentified', ['ctrl'], 'KeyZ', 'undo'],
    ['plain z types', 'z', [], 'KeyZ', null],
    ['Shift+Z types', 'Z', ['shift'], 'KeyZ', null],
    ['AltGr (Ctrl+Alt) types', 'z', ['ctrl', 'alt'], 'KeyZ', null],
    ['Ctrl+Shift+Y is nothing', 'Y', ['ctrl', 'shift'], 'KeyY', null],
    ['Ctrl+X is the cut', 'x', ['ctrl'], 'KeyX', null],
  ])('%s', (_what, key, mods, code, command) => {
    expect(matchHistoryKey(press(key, mods, code))).toBe(command);
  });
});
