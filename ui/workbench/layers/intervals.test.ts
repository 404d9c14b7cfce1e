import { describe, expect, it } from 'vitest';
import { demoLayer, newBorehole, type Borehole } from '../../records/records';
import { depthText } from '../fields/fields';
import { intervalEntries, stratigraphySuggestions } from './intervals';

function borehole(): Borehole {
  const b = newBorehole('J-1');
  b.samples = [
    { id: 's1', from: 1, to: 3, type: 'undisturbed', label: 'V1' },
    { id: 's2', from: 3.5, to: 3.7, type: 'water', label: '' },
    { id: 's3', from: null, to: 2, type: 'core', label: 'X' },
    { id: 's4', from: 2, to: 2.2, type: 'bag', label: 'B' },
  ];
  b.water = [
    { id: 'w1', depth: 2, kind: 'struck', date: '' },
    { id: 'w2', depth: 1.2, kind: 'standing', date: '' },
    { id: 'w3', depth: 1.1, kind: '', date: '' },
  ];
  b.tests = [
    { id: 't1', depth: 2, kind: '', value: 12 },
    { id: 't2', depth: 0.5, kind: 'DPH', value: null },
    { id: 't3', depth: 1.5, kind: 'SPT', value: 7.5 },
  ];
  return b;
}

describe('intervalEntries', () => {
  it('lists samples, then water levels, then tests inside the layer, both ends included', () => {
    expect(intervalEntries(borehole(), 1, 2)).toEqual([
      { text: 'Vzorek V1 · neporušený', depth: '1,00–3,00' },
      { text: 'Vzorek B · bag', depth: '2,00–2,20' },
      { text: 'HPV naražená ▽', depth: '2,00' },
      { text: 'HPV ustálená ▼', depth: '1,20' },
      { text: 'HPV naražená ▽', depth: '1,10' },
      { text: 'SPT N = 12', depth: '2,00' },
      { text: 'SPT N = 7.5', depth: '1,50' },
    ]);
  });

  it.each([
    [null, 1, ['Vzorek V1 · neporušený', 'DPH N = —']],
    [2, 3.5, ['Vzorek ? · voda', 'Vzorek B · bag', 'HPV naražená ▽', 'SPT N = 12']],
    [0, null, []],
    [5, 9, []],
  ])('from %s to %s lists %j', (top, base, texts) => {
    expect(intervalEntries(borehole(), top, base).map((e) => e.text)).toEqual(texts);
  });
});

describe('stratigraphySuggestions', () => {
  it('gives the distinct non-empty texts in order of first appearance', () => {
    const b = newBorehole('J-1');
    b.layers = ['Kvartér', '', 'Neogén', 'Kvartér', 'Neogén', 'Křída'].map((s, i) =>
      demoLayer(i + 1, 'CL', '', '', '', s),
    );
    expect(stratigraphySuggestions(b)).toEqual(['Kvartér', 'Neogén', 'Křída']);
  });
});

describe('depthText', () => {
  it.each([
    [2.5, '2,50'],
    [0, '0,00'],
    [12.4, '12,40'],
    [21.575, '21,58'],
    [null, '—'],
  ])('%s reads %s', (value, text) => {
    expect(depthText(value)).toBe(text);
  });
});
