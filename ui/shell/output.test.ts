// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { newSite } from '../records/records';
import { fakeStorage } from '../state/fakeStorage';
import { Store } from '../state/store.svelte';
import { printAfterSave } from './output';

describe('printing', () => {
  it('before the store is ready neither saves nor prints', async () => {
    const log: string[] = [];
    await printAfterSave({ ready: false, flush: async () => void log.push('flush') }, () => log.push('print'));
    expect(log).toEqual([]);
  });

  it('waits for the save pass, then prints', async () => {
    const log: string[] = [];
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    const done = printAfterSave(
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
    await Promise.resolve();
    expect(log).toEqual(['flush']);
    release();
    await done;
    expect(log).toEqual(['flush', 'saved', 'print']);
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
