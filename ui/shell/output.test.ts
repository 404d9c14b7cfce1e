// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { newSite } from '../records/records';
import { fakeStorage } from '../state/storage/fakeStorage';
import { Store } from '../state/store.svelte';
import { printAfterSave, printJob } from './output';

describe('printing', () => {
  it('names the print as the SVG export names its file, and titles it with the borehole and its site', () => {
    const cases = [
      { site: { code: '2026-041', name: 'Dálnice D3' }, hole: 'J-1', name: '2026-041_J-1', title: 'J-1 – Dálnice D3' },
      { site: { code: '2026/041 A', name: '' }, hole: 'J 2', name: '2026_041_A_J_2', title: 'J 2 – 2026/041 A' },
      { site: { code: '', name: 'Most' }, hole: 'V-3', name: 'Most_V-3', title: 'V-3 – Most' },
    ];
    for (const c of cases) expect(printJob(c.site, { name: c.hole })).toEqual({ name: c.name, title: c.title });
  });

  it('before the store is ready neither saves nor prints', async () => {
    const log: string[] = [];
    await printAfterSave({ ready: false, flush: async () => void log.push('flush') }, () => log.push('print'));
    expect(log).toEqual([]);
  });

  it('starts a save pass and prints without waiting for it', async () => {
    const log: string[] = [];
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    await printAfterSave(
      {
        ready: true,
        flush: async () => {
          log.push('flush');
          await held;
          log.push('saved');
        },
      },
      () => log.push('print'),
    );
    expect(log).toEqual(['flush', 'print']);
    release();
    await held;
    await Promise.resolve();
    expect(log).toEqual(['flush', 'print', 'saved']);
  });

  it('while a save pass is running, prints at once and leaves one more pass for later', async () => {
    const storage = fakeStorage();
    const s = new Store(storage, { start: false });
    await s.init();
    s.sites = [newSite('Alfa')];
    let release!: () => void;
    storage.gate = new Promise<void>((r) => (release = r));
    const running = s.flush();
    const log: string[] = [];
    await printAfterSave(s, () => log.push('print'));
    expect([log, storage.sites.size]).toEqual([['print'], 0]);
    storage.gate = null;
    release();
    await running;
    await s.flush();
    expect(storage.sites.size).toBe(1);
    s.dispose();
  });
});
