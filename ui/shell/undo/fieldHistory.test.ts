import { describe, expect, it } from 'vitest';
import { DEPTH, editKind, FieldHistory, JOIN_MS, type TextState } from './fieldHistory';

const at = (value: string, start = value.length, end = start): TextState => ({ value, start, end });

/** Types `text` at the end of the history's text, one key per 100 ms from `time`; the final state. */
function type(h: FieldHistory, from: TextState, text: string, time: number): TextState {
  let state = from;
  for (const [i, ch] of [...text].entries()) {
    const next = at(state.value.slice(0, state.start) + ch + state.value.slice(state.end), state.start + 1);
    h.edit(state, next, 'insert', time + 100 * i);
    state = next;
  }
  return state;
}

describe('field history', () => {
  it('undoes a burst of typing as one step, and redoes it', () => {
    const h = new FieldHistory();
    const typed = type(h, at('Jíl'), ' písčitý', 0);
    const back = h.undo(typed);
    expect(back).toEqual(at('Jíl'));
    expect(h.undo(back!)).toBeNull();
    expect(h.redo(back!)).toEqual(typed);
    expect(h.redo(typed)).toBeNull();
  });

  it('starts a new step after a pause, another kind of edit, or a move of the caret', () => {
    const h = new FieldHistory();
    const a = type(h, at(''), 'ab', 0);
    const b = type(h, a, 'cd', 100 + JOIN_MS + 1); // after a pause
    const c = at('abc', 3);
    h.edit(b, c, 'delete', 100 + JOIN_MS + 150); // a backspace
    const d = at('Xabc', 1);
    h.edit(at('abc', 0), d, 'insert', 100 + JOIN_MS + 200); // typed at the start after moving the caret
    expect(h.undo(d)?.value).toBe('abc');
    expect(h.undo(at('abc'))?.value).toBe('abcd');
    expect(h.undo(at('abcd'))?.value).toBe('ab');
    expect(h.undo(at('ab'))?.value).toBe('');
  });

  it('a paste or a deleted selection is a step of its own, and the selection comes back', () => {
    const h = new FieldHistory();
    const before = at('jemný písek', 0, 6);
    h.edit(before, at('písek', 0), 'delete', 0);
    expect(h.undo(at('písek', 0))).toEqual(before);
  });

  it('forgets everything once the text was changed from outside (another record in the field)', () => {
    const h = new FieldHistory();
    const typed = type(h, at('Jíl'), 'x', 0);
    // The field now shows another layer's description: nothing of the first comes back.
    expect(h.undo(at('Písek'))).toBeNull();
    expect(h.undo(typed)).toBeNull();
    // Typing in a text that is not the one the history knows starts afresh.
    const h2 = new FieldHistory();
    type(h2, at('A'), 'b', 0);
    h2.edit(at('Písek'), at('Písekx'), 'insert', 50);
    expect(h2.undo(at('Písekx'))).toEqual(at('Písek'));
    expect(h2.undo(at('Písek'))).toBeNull();
  });

  it('a new edit after an undo drops what could be redone; the depth is limited', () => {
    const h = new FieldHistory();
    const typed = type(h, at(''), 'ab', 0);
    const back = h.undo(typed)!;
    h.edit(back, at('z'), 'insert', 5000);
    expect(h.redo(at('z'))).toBeNull();

    const deep = new FieldHistory();
    let state = at('');
    for (let i = 0; i < DEPTH + 10; i++) {
      const next = at(state.value + 'x');
      deep.edit(state, next, 'other', i);
      state = next;
    }
    let undone = 0;
    for (let back = deep.undo(state); back; back = deep.undo(back)) undone++;
    expect(undone).toBe(DEPTH);
  });

  it.each([
    ['insertText', 'insert'],
    ['insertCompositionText', 'insert'],
    ['deleteContentBackward', 'delete'],
    ['deleteWordForward', 'delete'],
    ['insertFromPaste', 'other'],
    ['insertLineBreak', 'other'],
    ['', 'other'],
  ])('%s is an edit of kind %s', (inputType, kind) => {
    expect(editKind(inputType)).toBe(kind);
  });
});
