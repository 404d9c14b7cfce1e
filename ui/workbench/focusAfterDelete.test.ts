import { describe, expect, it } from 'vitest';
import { rowAfterDelete } from './focusAfterDelete';

describe('the row focused after a delete', () => {
  // [rows left, index deleted, row to focus]
  it.each<[number, number, number | null]>([
    [4, 0, 0], // the first went: the next row moved into its place
    [4, 2, 2], // from the middle: the next row
    [4, 4, 3], // the last of five went: the previous row, now last
    [1, 1, 0],
    [0, 0, null], // none left: the add button
  ])('%i left after deleting row %i: row %s', (remaining, deleted, expected) => {
    expect(rowAfterDelete(remaining, deleted)).toBe(expected);
  });
});
