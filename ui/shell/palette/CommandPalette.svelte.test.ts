// @vitest-environment jsdom
import { fireEvent } from '@testing-library/dom';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { newBorehole, newSite } from '../../records/records';
import { store } from '../../state/store.svelte';
import { mountInBody, unmountAll } from '../../testing/mount';
import CommandPalette from './CommandPalette.svelte';

vi.mock('../../state/storage/storage', () => ({ isWebDemo: true, storage: null }));

beforeEach(() => {
  // jsdom lays nothing out; scrolling an entry into view is a no-op here.
  Element.prototype.scrollIntoView = () => {};
  const site = { ...newSite('Most Bečva'), id: 'S', code: '2026-052' };
  site.boreholes = [{ ...newBorehole('J-1'), id: 'h1' }, { ...newBorehole('J-2'), id: 'h2' }];
  Object.assign(store, { sites: [site], tabs: [], active: null, palette: false, paletteQuery: '', shortcuts: false });
  mountInBody(CommandPalette, {});
});

afterEach(unmountAll);

const field = () => document.querySelector<HTMLInputElement>('#palette-input')!;
const selectedTitle = () => document.querySelector('[role="option"][aria-selected="true"] .title')?.textContent;
const key = (k: string) => {
  fireEvent.keyDown(field(), { key: k });
  flushSync();
};

describe('quick search dialog', () => {
  it('arrows stay within the entries, and each opening starts at the first entry', () => {
    store.openPalette();
    flushSync();
    expect(selectedTitle()).toBe('Most Bečva');
    key('ArrowUp');
    expect(selectedTitle()).toBe('Most Bečva');
    for (let i = 0; i < 9; i++) key('ArrowDown');
    expect(selectedTitle()).toBe('Klávesové zkratky');
    key('Escape');
    expect(store.palette).toBe(false);

    // Reopened with the same (empty) query: the first entry again.
    store.openPalette();
    flushSync();
    expect(selectedTitle()).toBe('Most Bečva');
  });

  it('a changed query starts at the first entry; Enter runs the selected one', () => {
    store.openPalette('most becva');
    flushSync();
    key('ArrowDown');
    expect(selectedTitle()).toBe('J-2');
    key('Enter');
    expect([store.active, store.tabs, store.palette]).toEqual(['h2', ['h2'], false]);
  });

  it('without results the list says so, and the keys do nothing', () => {
    store.openPalette('morava');
    flushSync();
    expect(document.querySelector('.results')?.textContent).toContain(
      'Nic nenalezeno. Zkuste číslo zakázky, obec nebo označení vrtu.',
    );
    key('ArrowDown');
    key('Enter');
    expect([store.palette, store.tabs, document.querySelectorAll('[role="option"]').length]).toEqual([true, [], 0]);
  });
});
