// @vitest-environment jsdom
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { defaultOptions, type OutputOptions, type Template } from '../sheet/options';
import { fakeStorage } from './storage/fakeStorage';
import { SAVE_DELAY_MS } from './saving/autosave.svelte';
import { Store } from './store.svelte';
import { withReachableTemplateNames } from './templateNames';

vi.mock('./storage/storage', () => ({ storage: null, isWebDemo: true }));

const withMargin = (name: string, margin: number): Template => ({
  name,
  options: { ...defaultOptions(), margin } as OutputOptions,
});

describe('withReachableTemplateNames', () => {
  it.each([
    ['unique names stay', ['A', 'B'], ['A', 'B']],
    ['a built-in name gets (2)', ['Skalní jádro'], ['Skalní jádro (2)']],
    ['a built-in name with blanks is still the built-in one', [' Skalní jádro '], ['Skalní jádro (2)']],
    ['later equal user names count on', ['A', 'A', 'A'], ['A', 'A (2)', 'A (3)']],
    ['a stored "(2)" is skipped, whatever its place', ['A', 'A', 'A (2)'], ['A', 'A (3)', 'A (2)']],
    ['built-in and user duplicates together', ['Skalní jádro', 'Skalní jádro'], ['Skalní jádro (2)', 'Skalní jádro (3)']],
  ])('%s', (_case, names, expected) => {
    const out = withReachableTemplateNames(names.map((n, i) => withMargin(n, i)));
    expect(out.map((t) => t.name)).toEqual(expected);
    // The settings go with their template.
    expect(out.map((t) => t.options.margin)).toEqual(names.map((_n, i) => i));
  });
});

describe('stored templates', () => {
  afterEach(() => vi.useRealTimers());

  it('are read under reachable names, each applies its own settings, and the list is saved so', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const stored = [withMargin('Skalní jádro', 11), withMargin('Moje', 12), withMargin('Moje', 13)];
    const fake = fakeStorage({ settings: { seeded: '2026-01-01T00:00:00.000Z', templates: JSON.stringify(stored) } });
    const store = new Store(fake, { start: true });
    await store.started;
    try {
      const names = ['Skalní jádro (2)', 'Moje', 'Moje (2)'];
      expect(store.templates.map((t) => t.name)).toEqual(names);
      // Exactly one entry per name in the list the panel shows.
      const all = store.allTemplates().map((t) => t.name);
      expect(new Set(all).size).toBe(all.length);
      for (const [i, name] of names.entries()) {
        store.applyTemplate(name);
        expect(store.options.margin).toBe(11 + i);
      }
      // The built-in one stays the built-in one.
      store.applyTemplate('Skalní jádro');
      expect([store.options.scale, store.options.margin]).toEqual([50, defaultOptions().margin]);

      flushSync();
      await vi.advanceTimersByTimeAsync(SAVE_DELAY_MS);
      await store.flush();
      const saved = JSON.parse(fake.settings.get('templates') ?? '[]') as Template[];
      expect(saved.map((t) => [t.name, t.options.margin])).toEqual([
        ['Skalní jádro (2)', 11],
        ['Moje', 12],
        ['Moje (2)', 13],
      ]);
    } finally {
      store.dispose();
    }
  });
});
