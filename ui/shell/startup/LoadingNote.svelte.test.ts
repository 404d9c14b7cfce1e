// @vitest-environment jsdom
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DbInfo } from '../../state/storage/storageAdapter';
import LoadingNote from './LoadingNote.svelte';

let instance: Record<string, unknown> | null = null;

beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }));
afterEach(() => {
  if (instance) void unmount(instance);
  instance = null;
  document.body.innerHTML = '';
  vi.useRealTimers();
});

const big: DbInfo = { path: 'stralo.db', nextToExe: false, inUserFolder: false, sqliteVersion: '3.40.1', schemaVersion: 1, sites: 100, boreholes: 1000, layers: 50000 };

describe('loading note', () => {
  it.each([
    ['with the storage information', big, 'Načítám data: lokality 100, vrty 1\u00a0000, vrstvy 50\u00a0000.'],
    ['before the storage information', null, 'Načítám data.'],
  ])('says what is being loaded once the load has taken a second, %s', (_when, info, detail) => {
    instance = mount(LoadingNote, { target: document.body, props: { info } });
    flushSync();
    expect(document.body.textContent!.trim()).toBe('Načítám databázi…');
    vi.advanceTimersByTime(999);
    flushSync();
    expect(document.querySelector('.detail')).toBeNull();
    vi.advanceTimersByTime(1);
    flushSync();
    expect(document.querySelector('.detail')!.textContent!.trim().replace(/\s+/g, ' ')).toBe(detail.replace(/\s+/g, ' '));
  });
});
