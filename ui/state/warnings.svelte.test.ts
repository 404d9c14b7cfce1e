// @vitest-environment jsdom
import { flushSync } from 'svelte';
import { describe, expect, test } from 'vitest';
import { newBorehole, newLayer, type Borehole } from '../records/records';
import { validateBorehole } from '../records/validate';
import { boreholeWarnings } from './warnings.svelte';

/** 70 layers, so over several runs of the list; layers 2 and 41 have no description. */
function reactiveBorehole(): Borehole {
  const b = newBorehole('J-1');
  b.layers = Array.from({ length: 70 }, (_, i) => ({ ...newLayer(), id: `l${i}`, to: i + 1, description: i === 1 || i === 40 ? '' : 'jíl' }));
  const state = $state({ b });
  return state.b;
}

/** What a view showing the warnings shows after each step. */
function shown(b: Borehole, steps: ((b: Borehole) => void)[]): string[][] {
  const seen: string[][] = [];
  // Two views, as the workbench and its tab: both must follow.
  const stop = $effect.root(() => {
    $effect(() => void boreholeWarnings(b).length);
    $effect(() => void seen.push([...boreholeWarnings(b)]));
  });
  flushSync();
  for (const step of steps) {
    step(b);
    flushSync();
  }
  stop();
  return seen;
}

describe('boreholeWarnings', () => {
  test.each([
    ['a description typed into the blank layer and cleared again', [(b: Borehole) => (b.layers[1].description = 'p'), (b: Borehole) => (b.layers[1].description = 'pí'), (b: Borehole) => (b.layers[1].description = ' ')]],
    ['a description cleared in a later run', [(b: Borehole) => (b.layers[69].description = '')]],
    ['a base above its top, at the edge of a run', [(b: Borehole) => (b.layers[32].to = 1.5), (b: Borehole) => (b.layers[31].to = 40)]],
    ['layers removed and added, moving every later layer to another run', [(b: Borehole) => b.layers.splice(1, 1), (b: Borehole) => b.layers.splice(0, 0, { ...newLayer(), id: 'new', to: 0.5, description: '' }), (b: Borehole) => b.layers.push({ ...newLayer(), id: 'end', to: 99, description: '' }), (b: Borehole) => b.layers.splice(30, 40)]],
    ['a sample below the last layer, then the last layer deeper', [(b: Borehole) => b.samples.push({ id: 's', from: 60, to: 75, type: 'disturbed', label: 'A1' }), (b: Borehole) => (b.layers[69].to = 80)]],
  ])('follow %s, as the plain check gives them', (_, steps) => {
    const b = reactiveBorehole();
    const expected: string[][] = [validateBorehole($state.snapshot(b) as Borehole)];
    const copy = $state.snapshot(b) as Borehole;
    for (const step of steps) {
      step(copy);
      expected.push(validateBorehole(copy));
    }
    // Steps that leave the warnings as they were show nothing new.
    const distinct = expected.filter((w, i) => i === 0 || JSON.stringify(w) !== JSON.stringify(expected[i - 1]));
    expect(shown(b, steps)).toEqual(distinct);
  });

  test('a keystroke that keeps the description non-blank does not compute the list again', () => {
    const b = reactiveBorehole();
    const first = boreholeWarnings(b);
    const stop = $effect.root(() => {
      $effect(() => void boreholeWarnings(b));
    });
    flushSync();
    b.layers[50].description = 'jíl prachovitý';
    flushSync();
    expect(boreholeWarnings(b)).toBe(first);
    stop();
  });
});
