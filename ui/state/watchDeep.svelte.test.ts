// @vitest-environment jsdom
import { describe, expect, test } from 'vitest';
import { flushSync } from 'svelte';
import { watchDeep } from './watchDeep.svelte';

interface Hole {
  name: string;
  layers: { id: string; description: string; tags: string[] }[];
}

function watched() {
  const hole = $state<Hole>({
    name: 'J-1',
    layers: [
      { id: 'a', description: 'jíl', tags: ['x'] },
      { id: 'b', description: 'písek', tags: [] },
    ],
  });
  const seen: object[] = [];
  const stop = $effect.root(() => watchDeep(hole, (what) => seen.push(what)));
  flushSync();
  // Every object and array once, as its watch starts.
  expect(seen).toHaveLength(6);
  seen.length = 0;
  return { hole, seen, stop };
}

describe('watchDeep', () => {
  test.each([
    ['a field of one layer', (h: Hole) => (h.layers[1].description = 'štěrk'), (h: Hole) => h.layers[1]],
    ['an array inside a layer', (h: Hole) => h.layers[0].tags.push('y'), (h: Hole) => h.layers[0].tags],
    ['a field of the borehole', (h: Hole) => (h.name = 'J-2'), (h: Hole) => h],
  ])('a change of %s reports the object it changed, and only that', (_, change, target) => {
    const { hole, seen, stop } = watched();
    change(hole);
    flushSync();
    expect(seen).toEqual([target(hole)]);
    expect(seen[0]).toBe(target(hole));
    stop();
  });

  test('a layer taken out of the list, and everything after the watch ends, reports nothing', () => {
    const { hole, seen, stop } = watched();
    const removed = hole.layers[0];
    hole.layers.splice(0, 1);
    flushSync();
    seen.length = 0;
    removed.description = 'nic';
    flushSync();
    expect(seen).toEqual([]);

    stop();
    hole.layers[0].description = 'po konci';
    hole.layers[0].tags.push('z');
    hole.name = 'J-3';
    flushSync();
    expect(seen).toEqual([]);
  });

  test('a layer added to the list is a change of the list, and is watched from then on', () => {
    const { hole, seen, stop } = watched();
    hole.layers.push({ id: 'c', description: '', tags: [] });
    flushSync();
    expect(seen[0]).toBe(hole.layers);
    expect(seen).toContain(hole.layers[2]);
    seen.length = 0;
    hole.layers[2].description = 'nový';
    flushSync();
    expect(seen).toEqual([hole.layers[2]]);
    stop();
  });
});

test('watchDeep: in a long list an item of any run reports itself, and nothing after the watch ends', () => {
  const list = $state(Array.from({ length: 70 }, (_, i) => ({ id: i, text: '' })));
  const seen: object[] = [];
  const stop = $effect.root(() => watchDeep(list, (what) => seen.push(what)));
  flushSync();
  expect(seen).toHaveLength(71);
  for (const i of [0, 31, 32, 69]) {
    seen.length = 0;
    list[i].text = `změna ${i}`;
    flushSync();
    expect(seen).toEqual([list[i]]);
  }
  const last = list[69];
  stop();
  seen.length = 0;
  last.text = 'po konci';
  list[5].text = 'po konci';
  flushSync();
  expect(seen).toEqual([]);
});
