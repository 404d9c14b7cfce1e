import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { demoLayer, newBorehole, type Borehole } from '../../records/records';
import { store } from '../../state/store.svelte';
import {
  listText,
  deleteLayer,
  deleteQuestion,
  insertLayerBelow,
  moveLayerContent,
  selectLayer,
  selectedLayerIndex,
  splitLayer,
} from './layerOps';

// The store's own storage is not needed: it does not load under the test runner.
vi.mock('../../state/storage/storage', () => ({ storage: null, isWebDemo: true }));

/** A borehole whose layers end at the given bases, lettered A, B, C … */
function boreholeWith(bases: (number | null)[], descriptions: string[] = []): Borehole {
  const b = newBorehole('J-1');
  b.layers = bases.map((to, i) =>
    demoLayer(to, i % 2 ? 'SA' : 'CL', descriptions[i] ?? String.fromCharCode(65 + i), `T${i}`, `K${i}`, `S${i}`, `W${i}`),
  );
  return b;
}

const bases = (b: Borehole) => b.layers.map((l) => l.to);
const texts = (b: Borehole) => b.layers.map((l) => l.description);

beforeEach(() => {
  store.selectedLayer = {};
  store.panel = 'samples';
});

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('selection', () => {
  it.each([
    [[2, 5, 7], undefined, 0],
    [[2, 5, 7], 1, 1],
    [[2, 5, 7], 9, 2],
    [[2], 4, 0],
    [[], 3, 0],
  ])('bases %j with stored index %s select %i', (layerBases, stored, expected) => {
    const b = boreholeWith(layerBases);
    if (stored !== undefined) store.selectedLayer = { [b.id]: stored };
    expect(selectedLayerIndex(b)).toBe(expected);
  });

  it('stores the index limited to the layers, in a new map, and ignores a borehole without layers', () => {
    const b = boreholeWith([2, 5, 7]);
    const before = store.selectedLayer;
    selectLayer(b, 5);
    expect(store.selectedLayer).not.toBe(before);
    expect(store.selectedLayer[b.id]).toBe(2);
    selectLayer(b, -3);
    expect(store.selectedLayer[b.id]).toBe(0);
    const empty = boreholeWith([]);
    selectLayer(empty, 1);
    expect(empty.id in store.selectedLayer).toBe(false);
  });
});

describe('insertLayerBelow', () => {
  it.each([
    ['an empty borehole', [], 0, [1], 0],
    ['between 2.00 and 5.00', [2, 5], 0, [2, 3.5, 5], 1],
    ['below the last layer', [2, 5], 1, [2, 5, 6], 2],
    ['between 2.00 and 2.01, rounding upward', [2, 2.01], 0, [2, 2.01, 2.01], 1],
    ['below a layer without a base', [null, 5], 0, [null, 1, 5], 1],
    ['above a layer without a base', [2, null], 0, [2, 3, null], 1],
    ['below 1.234', [1.234], 0, [1.234, 2.23], 1],
  ])('into %s', (_name, layerBases, selected, expected, newIndex) => {
    const b = boreholeWith(layerBases);
    selectLayer(b, selected);
    insertLayerBelow(b);
    expect(bases(b)).toEqual(expected);
    expect(selectedLayerIndex(b)).toBe(newIndex);
    expect(store.panel).toBe('layers');
  });

  it('continues the lithology and stratigraphy of the selected layer and leaves the texts empty', () => {
    const b = boreholeWith([2, 5]);
    selectLayer(b, 1);
    insertLayerBelow(b);
    const added = b.layers[2];
    expect(added).toMatchObject({
      lithology: 'SA',
      stratigraphy: 'S1',
      description: '',
      classification: '',
      consistency: '',
      weathering: '',
    });
    expect(b.layers.map((l) => l.id)).toEqual([...new Set(b.layers.map((l) => l.id))]);
  });

  it('starts an empty borehole with clay', () => {
    const b = boreholeWith([]);
    insertLayerBelow(b);
    expect(b.layers[0]).toMatchObject({ to: 1, lithology: 'CL', stratigraphy: '' });
  });
});

describe('splitLayer', () => {
  it.each([
    ['2.00–5.00 at the middle', [2, 5], 1, [2, 3.5, 5], 2],
    ['the first layer 0–3.00', [3], 0, [1.5, 3], 1],
    ['0–0.05 rounded to centimetres', [0.05], 0, [0.03, 0.05], 1],
    ['2.00–2.02, just thick enough', [2, 2.02], 1, [2, 2.01, 2.02], 2],
    ['a layer under one without a base, from 0', [null, 4], 1, [null, 2, 4], 2],
  ])('splits %s', (_name, layerBases, selected, expected, newIndex) => {
    const b = boreholeWith(layerBases);
    selectLayer(b, selected);
    splitLayer(b);
    expect(bases(b)).toEqual(expected);
    expect(selectedLayerIndex(b)).toBe(newIndex);
  });

  it.each([
    ['2.00–2.01', [2, 2.01], 1],
    ['a layer without a base', [2, null], 1],
    ['an upside-down layer', [5, 2], 1],
    ['a borehole without layers', [], 0],
  ])('leaves %s alone', (_name, layerBases, selected) => {
    const b = boreholeWith(layerBases);
    selectLayer(b, selected);
    const before = b.layers;
    splitLayer(b);
    expect(b.layers).toBe(before);
    expect(store.selectedLayer[b.id] ?? 0).toBe(selected);
  });

  it('puts a copy with a new id above and keeps the original, selected, as the lower half', () => {
    const b = boreholeWith([2, 5]);
    selectLayer(b, 1);
    const original = b.layers[1];
    splitLayer(b);
    const [, upper, lower] = b.layers;
    expect(lower).toBe(original);
    expect(lower.to).toBe(5);
    expect(upper.id).not.toBe(original.id);
    const { id: _u, to: _ut, ...upperFields } = upper;
    const { id: _l, to: _lt, ...lowerFields } = lower;
    expect(upperFields).toEqual(lowerFields);
    expect(store.panel).toBe('samples');
  });
});

describe('moveLayerContent', () => {
  it.each([
    ['B up', [2, 5], 1, -1 as const, ['B', 'A'], 0],
    ['A down', [2, 5, 7], 0, 1 as const, ['B', 'A', 'C'], 1],
    ['C up', [2, 5, 7], 2, -1 as const, ['A', 'C', 'B'], 1],
    ['the first layer up (nothing)', [2, 5], 0, -1 as const, ['A', 'B'], 0],
    ['the last layer down (nothing)', [2, 5], 1, 1 as const, ['A', 'B'], 1],
  ])('moves %s', (_name, layerBases, selected, direction, order, newIndex) => {
    const b = boreholeWith(layerBases);
    selectLayer(b, selected);
    moveLayerContent(b, direction);
    expect(texts(b)).toEqual(order);
    expect(bases(b)).toEqual(layerBases);
    expect(selectedLayerIndex(b)).toBe(newIndex);
  });

  it('trades every field but the base, the id included', () => {
    const b = boreholeWith([2, 5]);
    const [a, bb] = b.layers.map((l) => ({ ...l }));
    selectLayer(b, 1);
    moveLayerContent(b, -1);
    expect(b.layers[0]).toEqual({ ...bb, to: 2 });
    expect(b.layers[1]).toEqual({ ...a, to: 5 });
  });
});

describe('deleteLayer', () => {
  it.each([
    ['the first of three', [2, 5, 7], 0, ['', '', ''], [5, 7], 0],
    ['the middle of three', [2, 5, 7], 1, ['', '', ''], [2, 7], 1],
    ['the last of three', [2, 5, 7], 2, ['', '', ''], [2, 5], 1],
    ['a layer described only by blanks', [2, 5], 0, [' \t ', ''], [5], 0],
  ])('deletes %s without a question', async (_name, layerBases, selected, descriptions, rest, newIndex) => {
    const confirm = vi.fn(() => true);
    vi.stubGlobal('window', { confirm });
    const b = boreholeWith(layerBases, descriptions);
    selectLayer(b, selected);
    await deleteLayer(b);
    expect(confirm).not.toHaveBeenCalled();
    expect(bases(b)).toEqual(rest);
    expect(selectedLayerIndex(b)).toBe(newIndex);
    expect(store.panel).toBe('samples');
  });

  it('asks before deleting a described layer and keeps it on Cancel', async () => {
    const confirm = vi.fn(async () => false);
    vi.stubGlobal('window', { confirm });
    const b = boreholeWith([2, 5], ['Jíl', 'Písek']);
    await deleteLayer(b);
    expect(confirm).toHaveBeenCalledWith('Smazat vrstvu 1 („Jíl…“)?');
    expect(texts(b)).toEqual(['Jíl', 'Písek']);
  });

  it('deletes only after an asynchronous OK arrives', async () => {
    let answer: (ok: boolean) => void = () => {};
    vi.stubGlobal('window', { confirm: () => new Promise<boolean>((r) => (answer = r)) });
    const b = boreholeWith([2, 5], ['Jíl', 'Písek']);
    selectLayer(b, 1);
    const done = deleteLayer(b);
    await Promise.resolve();
    expect(texts(b)).toEqual(['Jíl', 'Písek']);
    answer(true);
    await done;
    expect(texts(b)).toEqual(['Jíl']);
    expect(selectedLayerIndex(b)).toBe(0);
  });

  it('deletes the layer asked about even when the list changed meanwhile', async () => {
    let answer: (ok: boolean) => void = () => {};
    vi.stubGlobal('window', { confirm: () => new Promise<boolean>((r) => (answer = r)) });
    const b = boreholeWith([2, 5, 7], ['A', 'B', 'C']);
    selectLayer(b, 1);
    const done = deleteLayer(b);
    b.layers = b.layers.slice(1);
    answer(true);
    await done;
    expect(texts(b)).toEqual(['C']);
  });

  it('leaves the stored index when the last layer goes, and an empty borehole alone', async () => {
    vi.stubGlobal('window', { confirm: () => true });
    const b = boreholeWith([2], ['']);
    store.selectedLayer = { [b.id]: 0 };
    await deleteLayer(b);
    expect(b.layers).toEqual([]);
    expect(store.selectedLayer[b.id]).toBe(0);
    await deleteLayer(b);
    expect(b.layers).toEqual([]);
  });

  it.each([
    [0, 'Jíl', 'Smazat vrstvu 1 („Jíl…“)?'],
    [2, '  odsazený popis', 'Smazat vrstvu 3 („  odsazený popis…“)?'],
    [0, 'x'.repeat(45), `Smazat vrstvu 1 („${'x'.repeat(40)}…“)?`],
  ])('words the question for layer %i described %j', (index, description, question) => {
    expect(deleteQuestion(index, description)).toBe(question);
  });
});

describe('listText', () => {
  it.each<[string, string | null, string]>([
    ['a short description whole', 'Jíl písčitý', 'Jíl písčitý'],
    ['none as empty', null, ''],
    ['a long word as its head and an ellipsis', 'x'.repeat(20_000), 'x'.repeat(200) + '…'],
    ['never half a pair', 'a'.repeat(199) + '𝔸'.repeat(10), 'a'.repeat(199) + '…'],
  ])('%s', (_name, text, shown) => {
    expect(listText(text)).toBe(shown);
  });
});
