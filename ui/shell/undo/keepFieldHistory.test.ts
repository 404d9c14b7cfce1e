// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { keepFieldHistory } from './keepFieldHistory';

let stop: () => void;
let area: HTMLTextAreaElement;
let other: HTMLInputElement;
/** What the owner stored, as a bound field stores it: from the input events. */
let stored: string[];

beforeEach(() => {
  document.body.innerHTML = '<div data-record="L1"><textarea id="d">Jíl</textarea></div><input id="f" value="">';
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

  test('a field showing another record forgets the history of the first', () => {
    type(area, 'x');
    // The same field now shows layer 2, whose text happens to be equal.
    area.parentElement!.setAttribute('data-record', 'L2');
    stored = [];
    expect(press('z')).toBe(true);
    expect(area.value).toBe('Jílx');
    expect(stored).toEqual([]);
  });

  test('the keys do nothing outside text fields', () => {
    document.body.insertAdjacentHTML('beforeend', '<button id="b">x</button>');
    (document.getElementById('b') as HTMLButtonElement).focus();
    expect(press('z')).toBe(false);
  });
});
