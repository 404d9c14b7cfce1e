// @vitest-environment jsdom
import { flushSync, mount, unmount } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { store } from '../state/store.svelte';
import App from './App.svelte';

vi.mock('../state/storage/storage', () => ({ isWebDemo: true, storage: null }));

let instance: Record<string, unknown> | null = null;

beforeEach(() => {
  Object.assign(store, { ready: false, loadError: '', shortcuts: false, palette: false, tabs: [], active: null });
  instance = mount(App, { target: document.body });
  flushSync();
});

afterEach(() => {
  if (instance) void unmount(instance);
  instance = null;
  document.body.innerHTML = '';
});

function press(init: KeyboardEventInit): KeyboardEvent {
  const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  window.dispatchEvent(e);
  flushSync();
  return e;
}

describe('application frame before the load has finished', () => {
  it('shows the loading text, then the failure with its text', () => {
    expect(document.body.textContent).toContain('Načítám databázi…');
    store.loadError = 'Error: disk I/O error';
    flushSync();
    const alert = document.querySelector('[role="alert"]')!;
    expect(alert.querySelector('strong')?.textContent).toBe('Databázi se nepodařilo otevřít.');
    expect(alert.querySelector('pre')?.textContent).toBe('Error: disk I/O error');
    expect(document.body.textContent).not.toContain('Načítám databázi…');
  });

  it('already listens to keys, but the print key neither saves nor prints', () => {
    const print = vi.spyOn(window, 'print').mockImplementation(() => {});
    const flush = vi.spyOn(store, 'flush');
    expect(press({ key: 'F1' }).defaultPrevented).toBe(true);
    expect(store.shortcuts).toBe(true);
    expect(press({ key: 'p', ctrlKey: true }).defaultPrevented).toBe(true);
    expect([print.mock.calls.length, flush.mock.calls.length]).toEqual([0, 0]);
    print.mockRestore();
    flush.mockRestore();
  });
});
