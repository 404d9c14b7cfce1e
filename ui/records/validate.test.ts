import { describe, expect, it } from 'vitest';
import { demoLayer, newBorehole, type Borehole, type CoreRun, type Layer, type Sample } from './records';
import { validateBorehole, warningNumber } from './validate';

const L = (to: number | null, description = 'popis'): Layer => demoLayer(to, 'CL', description);
const S = (from: number | null, to: number | null, label = 'V1'): Sample => ({ id: 's', from, to, type: 'disturbed', label });
const C = (from: number | null, to: number | null, recovery: number | null = 100): CoreRun => ({ id: 'c', from, to, recovery, rqd: null });

function borehole(parts: Partial<Pick<Borehole, 'layers' | 'samples' | 'coreRuns' | 'water' | 'tests' | 'well' | 'remarks'>>): Borehole {
  return { ...newBorehole('J-1'), ...parts };
}

describe('validateBorehole', () => {
  it.each<[string, Partial<Borehole>, string[]]>([
    ['a clean borehole', { layers: [L(1), L(2.5)], samples: [S(1, 1.2)], coreRuns: [C(0, 1.5)] }, []],
    ['an empty borehole', {}, []],
    ['a first layer at 0', { layers: [L(0)] }, ['Vrstva 1: báze 0 m musí být hlouběji než strop 0 m.']],
    ['equal bases', { layers: [L(2.5), L(2.5)] }, ['Vrstva 2: báze 2.5 m musí být hlouběji než strop 2.5 m.']],
    ['a shallower base', { layers: [L(3), L(0.35)] }, ['Vrstva 2: báze 0.35 m musí být hlouběji než strop 3 m.']],
    ['a negative base', { layers: [L(-1)] }, ['Vrstva 1: báze -1 m musí být hlouběji než strop 0 m.']],
    ['a description of spaces', { layers: [L(1, '  \t ')] }, ['Vrstva 1: chybí popis.']],
    [
      'both checks of a layer before the next layer',
      { layers: [L(0, ''), L(-1, ' ')] },
      [
        'Vrstva 1: báze 0 m musí být hlouběji než strop 0 m.',
        'Vrstva 1: chybí popis.',
        'Vrstva 2: báze -1 m musí být hlouběji než strop 0 m.',
        'Vrstva 2: chybí popis.',
      ],
    ],
    [
      'a null base; the next top counts as 0',
      { layers: [L(null), L(1)] },
      ['Vrstva 1: báze ? m musí být hlouběji než strop 0 m.'],
    ],
    ['a sample with to equal to from', { layers: [L(5)], samples: [S(2, 2)] }, []],
    ['a sample reversed', { layers: [L(5)], samples: [S(2, 1.5)] }, ['Vzorek V1: hloubka „do“ je mělčí než „od“.']],
    ['no layers, sample to 2', { samples: [S(1, 2)] }, ['Vzorek V1 sahá pod poslední vrstvu (0 m).']],
    ['a sample below the last layer', { layers: [L(1), L(2.25)], samples: [S(2, 2.5, '')] }, ['Vzorek ? sahá pod poslední vrstvu (2.25 m).']],
    ['a label of spaces is kept', { layers: [L(1)], samples: [S(1.5, 1.2, '  ')] }, ['Vzorek   : hloubka „do“ je mělčí než „od“.', 'Vzorek    sahá pod poslední vrstvu (1 m).']],
    ['last layer base null counts as 0', { layers: [L(1, 'a'), L(null)], samples: [S(0, 0.5)] }, ['Vrstva 2: báze ? m musí být hlouběji než strop 1 m.', 'Vzorek V1 sahá pod poslední vrstvu (0 m).']],
    ['a zero-length core run', { coreRuns: [C(1.5, 1.5)] }, ['Jádrový návrt 1.5–1.5 m má nulovou délku.']],
    [
      'core recovery out of range',
      { coreRuns: [C(0, 1.5, 101), C(1.5, 3, -0.5), C(3, 4, 0), C(4, 5, 100), C(5, 6, null)] },
      ['Jádrový návrt 0–1.5 m: výnos musí být 0–100 %.', 'Jádrový návrt 1.5–3 m: výnos musí být 0–100 %.'],
    ],
    [
      'a reversed core run with bad recovery',
      { coreRuns: [C(3, 2, 120)] },
      ['Jádrový návrt 3–2 m má nulovou délku.', 'Jádrový návrt 3–2 m: výnos musí být 0–100 %.'],
    ],
    ['a core run with nulls', { coreRuns: [C(null, null)] }, ['Jádrový návrt ?–? m má nulovou délku.']],
    [
      'water, tests, well and remarks are never checked',
      {
        water: [{ id: 'w', depth: -5, kind: 'odd', date: 'x' }],
        tests: [{ id: 't', depth: 99, kind: '', value: -3 }],
        well: [{ id: 'e', from: 5, to: 1, kind: '?' }],
        remarks: [{ id: 'r', depth: 99, text: '' }],
      },
      [],
    ],
    [
      'order: layers, samples, core runs',
      { coreRuns: [C(1, 1)], samples: [S(3, 2)], layers: [L(1, '')] },
      ['Vrstva 1: chybí popis.', 'Vzorek V1: hloubka „do“ je mělčí než „od“.', 'Vzorek V1 sahá pod poslední vrstvu (1 m).', 'Jádrový návrt 1–1 m má nulovou délku.'],
    ],
  ])('%s', (_name, parts, expected) => {
    expect(validateBorehole(borehole(parts))).toEqual(expected);
  });

  it('writes floating sums in their shortest round-trip form', () => {
    const b = borehole({ layers: [L(0.1 + 0.2)], samples: [S(3.1, 3.3000000000000003)] });
    expect(validateBorehole(b)).toEqual(['Vzorek V1 sahá pod poslední vrstvu (0.30000000000000004 m).']);
  });
});

describe('warningNumber', () => {
  it.each<[number | null, string]>([
    [2.5, '2.5'],
    [3, '3'],
    [0.35, '0.35'],
    [-1, '-1'],
    [-0, '0'],
    [1e-7, '0.0000001'],
    [-2.5e-8, '-0.000000025'],
    [1.5e21, '1500000000000000000000'],
    [null, '?'],
  ])('%s -> %s', (n, expected) => {
    expect(warningNumber(n)).toBe(expected);
  });
});
