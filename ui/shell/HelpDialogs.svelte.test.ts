// @vitest-environment jsdom
import { fireEvent, screen } from '@testing-library/dom';
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { store } from '../state/store.svelte';
import { mountInBody, unmountAll } from '../testing/mount';
import HelpDialogs from './HelpDialogs.svelte';

const info = vi.hoisted(() => {
  const beside = { path: '/data/stralo.db', nextToExe: true, sqliteVersion: '3.40.1', schemaVersion: 1, sites: 2, boreholes: 3, layers: 17, inUserFolder: false };
  return { beside, value: { ...beside }, fail: false };
});

vi.mock('../state/storage/storage', () => ({
  isWebDemo: false,
  storage: { info: () => (info.fail ? Promise.reject(new Error('no')) : Promise.resolve({ ...info.value })) },
}));

const writes: string[] = [];

beforeEach(() => {
  writes.length = 0;
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: { writeText: async (t: string) => void writes.push(t) },
  });
  Object.assign(store, { shortcuts: false, about: false, dbInfo: null, save: { status: 'idle', at: '', error: '' } });
  info.fail = false;
  info.value = { ...info.beside };
  mountInBody(HelpDialogs, {});
});

afterEach(() => {
  unmountAll();
  vi.useRealTimers();
});

const settle = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
  flushSync();
};

describe('about dialog', () => {
  it('refreshes the storage information on every opening and shows the desktop notes', async () => {
    store.about = true;
    flushSync();
    await settle();
    const dialog = screen.getByRole('dialog', { name: 'O aplikaci Stralo' });
    expect(dialog.textContent).toContain('/data/stralo.db');
    expect(dialog.textContent).toContain('Soubor leží vedle programu.');
    expect(dialog.textContent).toContain('3.40.1 · schéma v1');
    expect(dialog.textContent).toContain('Naposledy uloženo—');
    expect(dialog.textContent).toContain('Zálohu uděláte zkopírováním souboru stralo.db při zavřené aplikaci');

    store.about = false;
    flushSync();
    info.value = { ...info.value, nextToExe: false, inUserFolder: true, sites: 5 };
    store.save = { status: 'saved', at: '09:05', error: '' };
    store.about = true;
    flushSync();
    await settle();
    const again = screen.getByRole('dialog', { name: 'O aplikaci Stralo' });
    expect(again.textContent).toContain('Složka programu není zapisovatelná – databáze je v uživatelské složce.');
    expect(again.textContent).toContain('Naposledy uloženo09:05');
    expect(store.dbInfo?.sites).toBe(5);
  });

  it('a path chosen by STRALO_DB gets no note about the folders', async () => {
    info.value = { ...info.value, path: '/projekty/vrty.db', nextToExe: false, inUserFolder: false };
    store.about = true;
    flushSync();
    await settle();
    const dialog = screen.getByRole('dialog', { name: 'O aplikaci Stralo' });
    expect(dialog.textContent).toContain('/projekty/vrty.db');
    expect(dialog.textContent).not.toContain('Složka programu');
    expect(dialog.textContent).not.toContain('Soubor leží vedle programu.');
    // The backup hint names the file name whatever path was chosen.
    expect(dialog.textContent).toContain('zkopírováním souboru stralo.db');
  });

  it('a failing refresh keeps the information held before', async () => {
    store.dbInfo = { ...info.value, path: 'before' };
    info.fail = true;
    store.about = true;
    flushSync();
    await settle();
    expect(screen.getByRole('dialog', { name: 'O aplikaci Stralo' }).textContent).toContain('before');
  });

  it('each copy clears its flag 1.5 s later, counted from that copy', async () => {
    vi.useFakeTimers();
    store.dbInfo = { ...info.value };
    store.about = true;
    flushSync();
    const button = () => screen.getByRole('button', { name: /Kopírovat cestu|Zkopírováno/ });
    fireEvent.click(button());
    await settle();
    expect(writes).toEqual(['/data/stralo.db']);
    expect(button().textContent).toBe('Zkopírováno');
    vi.advanceTimersByTime(1000);
    fireEvent.click(button());
    await settle();
    vi.advanceTimersByTime(500);
    flushSync();
    expect(button().textContent).toBe('Kopírovat cestu');
  });
});

describe('shortcut dialog', () => {
  it('filters as one substring and keeps the search across closing', () => {
    store.shortcuts = true;
    flushSync();
    const field = screen.getByRole('textbox', { name: 'Hledat zkratku' }) as HTMLInputElement;
    fireEvent.input(field, { target: { value: 'ctrl shift' } });
    flushSync();
    const dialog = () => screen.getByRole('dialog', { name: 'Klávesové zkratky' });
    expect([...dialog().querySelectorAll('.item > span:first-child')].map((e) => e.textContent)).toEqual([
      'Přehled lokalit',
      'Znovu otevřít zavřenou',
    ]);
    fireEvent.keyDown(field, { key: 'Escape' });
    flushSync();
    expect(store.shortcuts).toBe(false);
    store.shortcuts = true;
    flushSync();
    expect((screen.getByRole('textbox', { name: 'Hledat zkratku' }) as HTMLInputElement).value).toBe('ctrl shift');
    fireEvent.input(screen.getByRole('textbox', { name: 'Hledat zkratku' }), { target: { value: 'xyz' } });
    flushSync();
    expect(dialog().textContent).toContain('Žádná zkratka neodpovídá.');
    expect(dialog().querySelectorAll('h3')).toHaveLength(0);
  });
});
