// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { keepTypingOrder, QUIET_GAPS, QUIET_MS, RESTORE_MS, TYPING_MS } from './typingOrder';

/** An event made at `time` on the user's side. */
function at<E extends Event>(event: E, time: number): E {
  Object.defineProperty(event, 'timeStamp', { value: time });
  return event;
}

let stop: () => void;
let description: HTMLTextAreaElement;
let stratigraphy: HTMLInputElement;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
  document.body.innerHTML = '<textarea id="d">Jíl</textarea><input id="s" value="Q">';
  description = document.getElementById('d') as HTMLTextAreaElement;
  stratigraphy = document.getElementById('s') as HTMLInputElement;
  stop = keepTypingOrder(window);
  description.focus();
  description.setSelectionRange(3, 3);
});

afterEach(() => {
  stop();
  vi.useRealTimers();
});

/** A click into the stratigraphy at `time`, as the web view delivers it: the press, then the focus moving. */
function clickStratigraphy(time: number) {
  window.dispatchEvent(at(new Event('pointerdown'), time));
  stratigraphy.focus();
  stratigraphy.setSelectionRange(1, 1);
}

const key = (time: number) => window.dispatchEvent(at(new KeyboardEvent('keydown', { key: 'a' }), time));

describe('typing order', () => {
  test('keys made before the click go to the field before it; the first key after the click goes back', () => {
    clickStratigraphy(100);
    key(90);
    expect(document.activeElement).toBe(description);
    expect([description.selectionStart, description.selectionEnd]).toEqual([3, 3]);
    key(95);
    expect(document.activeElement).toBe(description);
    key(120);
    expect(document.activeElement).toBe(stratigraphy);
    expect([stratigraphy.selectionStart, stratigraphy.selectionEnd]).toEqual([1, 1]);
  });

  test('without a later key the click gets its focus back once the overtaken keys are through', () => {
    clickStratigraphy(100);
    key(90);
    expect(document.activeElement).toBe(description);
    vi.advanceTimersByTime(RESTORE_MS + 1);
    expect(document.activeElement).toBe(stratigraphy);
  });

  test('keys made before a click on a drop-down go into the field before it, and the list keeps the focus', () => {
    document.body.insertAdjacentHTML('beforeend', '<select id="l"><option>jíl</option><option>písek</option></select>');
    const list = document.getElementById('l') as HTMLSelectElement;
    const stored: string[] = [];
    description.addEventListener('input', () => stored.push(description.value));
    window.dispatchEvent(at(new Event('pointerdown'), 100));
    list.focus();
    // [key, made at, whether the page's default is kept]
    const keys: [string, number, boolean][] = [
      ['a', 80, false],
      ['Backspace', 85, false],
      ['y', 90, false],
      ['Enter', 95, false],
      ['ArrowDown', 97, false], // no text: dropped, the list stays as it is
      ['ArrowDown', 110, true], // made after the click: the list's
    ];
    const kept = keys.map(([k, time]) => {
      const e = at(new KeyboardEvent('keydown', { key: k, cancelable: true }), time);
      list.dispatchEvent(e);
      return !e.defaultPrevented;
    });
    expect(kept).toEqual(keys.map(([, , keep]) => keep));
    expect(document.activeElement).toBe(list);
    expect(stored).toEqual(['Jíla', 'Jíl', 'Jíly', 'Jíly\n']);
    expect([description.selectionStart, description.selectionEnd]).toEqual([5, 5]);
  });

  test('keys after the click, and clicks away from a text field, change nothing', () => {
    clickStratigraphy(100);
    key(110);
    key(80); // the click is settled: an old stamp no longer moves the focus
    expect(document.activeElement).toBe(stratigraphy);

    const button = document.createElement('button');
    document.body.append(button);
    button.focus();
    clickStratigraphy(200);
    key(190);
    expect(document.activeElement).toBe(stratigraphy);

    // From the description onto a button: the button may have acted already.
    description.focus();
    window.dispatchEvent(at(new Event('pointerdown'), 300));
    button.focus();
    key(290);
    expect(document.activeElement).toBe(button);
  });
});

describe('a click on anything but a text field waits for the keys typed before it', () => {
  let acted: string[];
  let typed: string;

  beforeEach(() => {
    // The page is about a second behind the keys: each comes a second after it was made.
    vi.advanceTimersByTime(1000);
    acted = [];
    typed = '';
    document.body.insertAdjacentHTML(
      'beforeend',
      `<div role="listbox"><button id="row" role="option"><span class="text">Jíl</span></button></div>
       <button id="split">Rozdělit</button>
       <nav><div class="tab"><button id="tab">J-2</button></div></nav>
       <div id="sheet"><svg><rect id="layer" width="10" height="10"></rect></svg></div>`,
    );
    for (const id of ['row', 'split', 'tab', 'layer']) {
      document.getElementById(id)!.addEventListener('click', () => acted.push(`${id} with ${JSON.stringify(typed)} typed`));
    }
  });

  /** A key typed at `time` into whatever has the focus, as the engine does after its keydown. */
  function typeKey(time: number, ch = 'a') {
    const e = at(new KeyboardEvent('keydown', { key: ch, bubbles: true, cancelable: true }), time);
    (document.activeElement ?? document.body).dispatchEvent(e);
    if (!e.defaultPrevented && document.activeElement === description) typed += ch;
  }

  /** A whole click on the element at `time`; returns whether the press moved on to the page at once. */
  function clickOn(id: string, time: number) {
    const el = document.getElementById(id)!;
    let reached = false;
    const seen = () => (reached = true);
    document.body.addEventListener('mousedown', seen);
    for (const type of ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click']) {
      el.dispatchEvent(at(new MouseEvent(type, { bubbles: true, cancelable: true, button: 0 }), time));
    }
    document.body.removeEventListener('mousedown', seen);
    return reached;
  }

  // [the control clicked, where the focus goes with the click]
  test.each([
    ['row', 'row'],
    ['split', 'split'],
    ['tab', 'tab'],
    ['layer', null],
  ])('a click on %s acts after the keys typed before it, and once', (id, focused) => {
    typeKey(50); // the user is typing
    expect(clickOn(id, 100)).toBe(false);
    typeKey(60, 'b');
    typeKey(70, 'c');
    expect(acted).toEqual([]);
    expect(document.activeElement).toBe(description);
    typeKey(110, ' '); // typed after the click: the click goes first, the key after it
    expect(acted).toEqual([`${id} with "abc" typed`]);
    expect(document.activeElement).toBe(focused ? document.getElementById(focused) : document.body);
    expect(typed).toBe('abc');
  });

  test('without a later key the click acts once no key has come for a while', () => {
    typeKey(50);
    clickOn('split', 100);
    typeKey(60, 'b');
    vi.advanceTimersByTime(QUIET_MS - 10);
    expect(acted).toEqual([]);
    vi.advanceTimersByTime(QUIET_MS + 100);
    expect(acted).toEqual(['split with "ab" typed']);
    expect(document.activeElement?.id).toBe('split');
  });

  test('while the page is behind the keys, the click waits a few of its gaps between keys', () => {
    // The keys come 120 ms apart, each handled about a second after it was made.
    vi.advanceTimersByTime(1000);
    for (let i = 0; i < 5; i++) {
      typeKey(1000 + 20 * i);
      vi.advanceTimersByTime(120);
    }
    clickOn('split', 1150);
    typeKey(1100, 'b');
    vi.advanceTimersByTime(QUIET_MS + 100); // quiet enough for a page that keeps up, not for this one
    expect(acted).toEqual([]);
    typeKey(1120, 'c'); // a key still on its way, after the longest gap yet
    vi.advanceTimersByTime(QUIET_GAPS * (QUIET_MS + 100) - 50);
    expect(acted).toEqual([]);
    vi.advanceTimersByTime(200);
    expect(acted).toEqual(['split with "aaaaabc" typed']);
  });

  test('a click long after the last key, or while the page keeps up with the keys, acts at once', () => {
    typeKey(50);
    vi.advanceTimersByTime(TYPING_MS + 1);
    expect(clickOn('split', 100 + TYPING_MS)).toBe(true);
    expect(acted).toEqual(['split with "a" typed']);
    typeKey(performance.now() - 5, 'b'); // handled 5 ms after it was made
    expect(clickOn('row', performance.now())).toBe(true);
    expect(acted).toEqual(['split with "a" typed', 'row with "ab" typed']);
  });
});
