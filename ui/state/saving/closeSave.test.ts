// @vitest-environment jsdom
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { newBorehole, newSite } from '../../records/records';
import { QUIET_MS, finishSaving } from './closeSave';
import { fakeStorage, type FakeStorage } from '../storage/fakeStorage';
import { Store } from '../store.svelte';

vi.mock('../storage/storage', () => ({ storage: null, isWebDemo: true }));

const stores: Store[] = [];
afterEach(() => {
  for (const s of stores.splice(0)) s.dispose();
});

async function started(): Promise<{ store: Store; fake: FakeStorage }> {
  const site = newSite('Alfa');
  site.boreholes = [newBorehole('A-1')];
  const fake = fakeStorage({ sites: [site], settings: { seeded: '2026-01-01T00:00:00.000Z' } });
  const store = new Store(fake, { start: true });
  stores.push(store);
  await store.started;
  // Boreholes are edited while open, as in the workbench.
  store.open(site.boreholes[0].id);
  flushSync();
  await store.flush();
  return { store, fake };
}

const savedPurpose = (fake: FakeStorage) => [...fake.boreholes.values()][0].borehole.purpose;

describe('finishSaving', () => {
  it('saves an edit still waiting for its timer and answers null', async () => {
    const { store, fake } = await started();
    store.sites[0].boreholes[0].purpose = 'průzkum';
    expect(await finishSaving(store)).toBeNull();
    expect(savedPurpose(fake)).toBe('průzkum');
    expect(store.timer).toBeNull();
  });

  it('waits for a running pass and saves what was typed during it', async () => {
    const { store, fake } = await started();
    let open!: () => void;
    fake.gate = new Promise((resolve) => (open = resolve));
    store.sites[0].boreholes[0].purpose = 'první';
    const running = store.flush();
    store.sites[0].boreholes[0].purpose = 'druhý';
    const answer = finishSaving(store);
    await new Promise((resolve) => setTimeout(resolve, 30));
    fake.gate = null;
    open();
    await running;
    expect(await answer).toBeNull();
    expect(savedPurpose(fake)).toBe('druhý');
  });

  it('saves an edit that arrives while it waits for the page to fall quiet', async () => {
    const { store, fake } = await started();
    store.sites[0].boreholes[0].purpose = 'první';
    const answer = finishSaving(store);
    // A key still on its way when the close was asked for.
    await new Promise((resolve) => setTimeout(resolve, QUIET_MS / 2));
    store.sites[0].boreholes[0].purpose = 'pozdní';
    flushSync();
    expect(await answer).toBeNull();
    expect(savedPurpose(fake)).toBe('pozdní');
  });

  it('answers the error text when the save fails', async () => {
    const { store, fake } = await started();
    fake.failWhen = (line) => (line.startsWith('saveBorehole') ? new Error('disk I/O error') : null);
    store.sites[0].boreholes[0].purpose = 'ztracený';
    expect(await finishSaving(store)).toBe('vrt „A-1“ (lokalita „Alfa“): disk I/O error');
  });
});
