// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { keepFieldHistory } from './keepFieldHistory';

let stop: () => void;
let area: HTMLTextAreaElement;
let other: HTMLInputElement;
/** What the owner stored, as a bound field stores it: from the input events. */
let stored: string[];

beforeEach(() => {
  document.body.innerHTML = '<div data-record="L1"><textarea id="d" name="description">Jíl</textarea></div><input id="f" value="">';
  area = document.getElementById('d') as HTMLTextAreaElement;
  other = document.getElementById('f') as HTMLInputElement;
  stored = [];
  area.addEventListener('input', () => stored.push(area.value));
  area.setSelectionRange(3, 3);
  stop = keepFieldHistory(window);
});

afterEach(() => stop());

/** Types text at the caret as the engine does: beforeinput, the change, input. */
function type(el: HTMLInputElement | HTMLTextAreaElement, text: string) {
  el.focus();
  for (const ch of text) {
    el.dispatchEvent(new InputEvent('beforeinput', { bubbles: true, inputType: 'insertText', data: ch }));
    const at = el.selectionStart ?? el.value.length;
    el.value = el.value.slice(0, at) + ch + el.value.slice(el.selectionEnd ?? at);
    el.setSelectionRange(at + 1, at + 1);
    el.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: ch }));
  }
}

function press(key: string, mods: { shift?: boolean } = {}): boolean {
  const e = new KeyboardEvent('keydown', { key, ctrlKey: true, shiftKey: !!mods.shift, bubbles: true, cancelable: true });
  document.activeElement!.dispatchEvent(e);
  return e.defaultPrevented;
}

describe('undo and redo in a field', () => {
  test('Ctrl+Z takes the text back through an input event; Ctrl+Shift+Z and Ctrl+Y bring it again', () => {
    type(area, ' a písek');
    expect(press('z')).toBe(true);
    expect(area.value).toBe('Jíl');
    expect(stored.at(-1)).toBe('Jíl');
    press('Z', { shift: true });
    expect(area.value).toBe('Jíl a písek');
    expect(stored.at(-1)).toBe('Jíl a písek');
    press('z');
    press('y');
    expect(stored.at(-1)).toBe('Jíl a písek');
    expect([area.selectionStart, area.selectionEnd]).toEqual([11, 11]);
  });

  test('undo stays within the focused field', () => {
    type(area, 'x');
    type(other, 'Q');
    press('z');
    expect(other.value).toBe('');
    expect(area.value).toBe('Jílx');
    press('z'); // nothing more in this field; the description keeps its text
    expect(area.value).toBe('Jílx');
  });

  test('in another record shown in the same field with equal text the keys do nothing; back in the first, its history is there', () => {
    type(area, 'x');
    press('z');
    // The same field now shows layer 2, whose text happens to equal layer 1's text before and after the edit.
    area.parentElement!.setAttribute('data-record', 'L2');
    stored = [];
    for (const key of ['y', 'z', 'y']) expect(press(key)).toBe(true);
    expect(area.value).toBe('Jíl');
    area.value = 'Jílx';
    press('z');
    expect(stored).toEqual([]);
    // Layer 1 again, showing the text it has: redo and undo act.
    area.parentElement!.setAttribute('data-record', 'L1');
    area.value = 'Jíl';
    press('y');
    expect(area.value).toBe('Jílx');
    press('z');
    expect(stored).toEqual(['Jílx', 'Jíl']);
  });

  // The events of háček then d, as each engine sends them: [event, inputType or data, the text after it].
  const webkit: [string, string, string][] = [
    ['compositionstart', '', 'Jíl '],
    ['insertCompositionText', 'ˇ', 'Jíl ˇ'],
    ['deleteCompositionText', '', 'Jíl '],
    ['compositionend', '', 'Jíl '],
    ['insertFromComposition', 'ď', 'Jíl ď'],
    ['compositionend', 'ď', 'Jíl ď'],
  ];
  const chromium: [string, string, string][] = [
    ['compositionstart', '', 'Jíl '],
    ['insertCompositionText', 'ˇ', 'Jíl ˇ'],
    ['insertCompositionText', 'ď', 'Jíl ď'],
    ['compositionend', 'ď', 'Jíl ď'],
  ];

  test.each([
    ['WebKit', webkit],
    ['Chromium', chromium],
  ])('a dead key composes its letter in one edit, in %s: the waiting mark is never a step', (_engine, events) => {
    type(area, ' ');
    for (const [event, data, after] of events) {
      if (event.startsWith('composition')) {
        area.dispatchEvent(new CompositionEvent(event, { bubbles: true, data }));
        continue;
      }
      area.dispatchEvent(new InputEvent('beforeinput', { bubbles: true, inputType: event, data, isComposing: true }));
      area.value = after;
      area.setSelectionRange(after.length, after.length);
      area.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: event, data, isComposing: true }));
    }
    type(area, 'x');
    const undone = [];
    for (let i = 0; i < 3 && press('z'); i++) undone.push(area.value);
    expect(undone).toEqual(['Jíl', 'Jíl', 'Jíl']);
    press('y');
    expect(area.value).toBe('Jíl ďx');
  });

  test('the keys do nothing outside text fields', () => {
    document.body.insertAdjacentHTML('beforeend', '<button id="b">x</button>');
    (document.getElementById('b') as HTMLButtonElement).focus();
    expect(press('z')).toBe(false);
  });
});
