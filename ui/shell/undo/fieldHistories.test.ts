import { describe, expect, it } from 'vitest';
import { fieldKey, FieldHistories } from './fieldHistories';

const at = (value: string) => ({ value, start: value.length, end: value.length });

/** One step in the field with this key: its text goes from `from` to `to`. */
function step(h: FieldHistories, key: string, from: string, to: string) {
  h.of(key).edit(at(from), at(to), 'other', 0);
  h.trim(key);
}

describe('the histories of all fields', () => {
  it('keeps one history per record and field, and a record keeps its own when another is used', () => {
    const h = new FieldHistories();
    step(h, fieldKey('L1', 'description'), 'Jíl', 'Jíl XYZ');
    // Another record's field, and another field of the same record, with equal text: nothing to undo there.
    expect(h.of(fieldKey('L2', 'description')).undo(at('Jíl XYZ'))).toBeNull();
    expect(h.of(fieldKey('L1', 'stratigraphy')).undo(at('Jíl XYZ'))).toBeNull();
    // Back in the first record's field, its history is there.
    expect(h.of(fieldKey('L1', 'description')).undo(at('Jíl XYZ'))).toEqual(at('Jíl'));
  });

  it('a record identity and a field name never run together into another pair', () => {
    expect(fieldKey('a', 'bc')).not.toBe(fieldKey('ab', 'c'));
  });

  // [what bounds, fields, characters, the steps (key, text before, text after), the keys still kept]
  it.each<[string, number, number, [string, string, string][], string[]]>([
    ['the number of fields: the least recently used goes', 2, 1000, [['a', '', 'x'], ['b', '', 'y'], ['a', 'x', 'xx'], ['c', '', 'z']], ['a', 'c']],
    ['the characters over all fields', 10, 10, [['a', '123456', '1234567'], ['b', '12345', '123456'], ['c', '1', '12']], ['b', 'c']],
    ['the field in use stays even alone past the bound', 10, 3, [['a', '1', '12'], ['b', '123456', '1234567']], ['b']],
  ])('bounded by %s', (_what, fields, chars, steps, kept) => {
    const h = new FieldHistories(fields, chars);
    for (const [key, from, to] of steps) step(h, key, from, to);
    expect(['a', 'b', 'c'].filter((k) => h.has(k))).toEqual(kept);
  });
});
