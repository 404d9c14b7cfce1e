// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { FocusMemory, goToPlace, isFormField, type Place } from './focusPlaces';

beforeEach(() => {
  document.body.innerHTML = `
    <input id="filter">
    <div data-form>
      <button>+ Vrstva</button>
      <div data-record="L2">
        <input name="to" value="2,5">
        <textarea name="description">Písek jemný</textarea>
      </div>
    </div>
    <div role="dialog"><input id="search"></div>`;
});

const at = (record: string | null, field: string | null, start: number | null = null, end = start): Place => ({ record, field, start, end });

describe('where the caret goes back to', () => {
  // [what, the place, the field focused, its selection]
  it.each<[string, Place | undefined, string, [number, number]]>([
    ['the same field of the same record, with its caret', at('L2', 'description', 3, 5), 'description', [3, 5]],
    ['the same field of the record shown now, caret at the end', at('L1', 'description', 3), 'description', [11, 11]],
    ['a field the form does not show: the first field', at('S1', 'heightSystem', 1), 'to', [3, 3]],
    ['nothing remembered: the first field', undefined, 'to', [3, 3]],
  ])('%s', (_what, place, field, selection) => {
    expect(goToPlace(document, place)).toBe(true);
    const el = document.activeElement as HTMLInputElement;
    expect(el.name).toBe(field);
    expect([el.selectionStart, el.selectionEnd]).toEqual(selection);
  });

  it('a field of a dialog is no place to go back to, and without a form there is none', () => {
    expect(isFormField(document.getElementById('search'))).toBe(false);
    expect(isFormField(document.getElementById('filter'))).toBe(true);
    document.querySelector('[data-form]')!.remove();
    expect(goToPlace(document, at(null, 'x'))).toBe(false);
  });

  it('each view keeps its own place, with the caret as the field was left', () => {
    const memory = new FocusMemory();
    const area = document.querySelector('textarea')!;
    area.setSelectionRange(2, 2);
    memory.remember('J-1', area);
    memory.remember('overview', document.getElementById('filter') as HTMLInputElement);
    expect(memory.of('J-1')).toEqual(at('L2', 'description', 2));
    expect(memory.of('overview')).toEqual(at(null, 'filter', 0));
    memory.forget('J-1');
    expect(memory.of('J-1')).toBeUndefined();
  });
});
