// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { keepTypingOrder, RESTORE_MS } from './typingOrder';

/** An event made at `time` on the user's side. */
function at<E extends Event>(event: E, time: number): E {
  Object.defineProperty(event, 'timeStamp', { value: time });
  return event;
}

let stop: () => void;
let description: HTMLTextAreaElement;
let stratigraphy: HTMLInputElement;

beforeEach(() => {
  vi.useFakeTimers();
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
