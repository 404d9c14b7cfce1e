// @vitest-environment jsdom
// Every way text enters the store leaves no lone surrogate in it, and the
// bridge never hands the host a message with one.
import { IDBFactory } from 'fake-indexeddb';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { newBorehole, newLayer, newSite, type Site } from '../records/records';
import { wellFormed, wellFormedJson } from '../records/wellFormed';
import { keepTypedTextWellFormed } from '../shell/typedText';
import { readExchange } from './exchange/exchangeText';
import { invoke } from './storage/bridge';
import { createBrowserStorage } from './storage/browserStorage';
import { createDesktopStorage } from './storage/desktopStorage';
import { fakeStorage } from './storage/fakeStorage';
import { LEGACY_KEY } from './storage/start/legacyCopy';
import { Store } from './store.svelte';

vi.mock('./storage/storage', () => ({ storage: null, isWebDemo: true }));

const LONE = 'Zlo \ud800 název \udc00';
const CLEAN = 'Zlo \ufffd název \ufffd';
/** As an exchange file writes it: the escapes in the JSON text. */
const LONE_JSON = JSON.stringify(LONE);

const stores: Store[] = [];
afterEach(() => {
  for (const s of stores.splice(0)) s.dispose();
  localStorage.clear();
  delete (window as unknown as { webkit?: unknown }).webkit;
});

function siteWithText(text: string): Site {
  const site = newSite(text);
  const borehole = newBorehole(text);
  borehole.layers.push({ ...newLayer(null), description: text });
  site.boreholes = [borehole];
  return site;
}

async function started(fake = fakeStorage()): Promise<Store> {
  const store = new Store(fake, { start: true, notify: () => {} });
  stores.push(store);
  await store.started;
  expect(store.loadError).toBe('');
  return store;
}

/** The texts of a site that the test puts the odd text into. */
const texts = (site: Site) => [site.name, site.boreholes[0].name, site.boreholes[0].layers[0].description];

describe('text entering the store', () => {
  it.each([
    [
      'an imported exchange file',
      async () => readExchange(`{"sites":[{"name":${LONE_JSON},"boreholes":[{"name":${LONE_JSON},"layers":[{"description":${LONE_JSON}}]}]}]}`, new Set(), new Set()).added[0],
    ],
    [
      'the older local copy',
      async () => {
        localStorage.setItem(LEGACY_KEY, JSON.stringify({ sites: [siteWithText(LONE)] }));
        return (await started()).sites[0];
      },
    ],
    [
      'data loaded from the desktop program',
      async () => {
        // The answer text as JSON with the escapes, the way a reader that is not strict would pass them on.
        const answer = JSON.stringify([siteWithText(LONE)]);
        (window as unknown as { webkit: unknown }).webkit = { messageHandlers: { stralo: { postMessage: async () => answer } } };
        return (await createDesktopStorage(invoke, () => null).loadAll())[0];
      },
    ],
    [
      'data loaded from the browser database',
      async () => {
        const browser = createBrowserStorage(() => new IDBFactory());
        const site = siteWithText(LONE);
        const { boreholes, ...fields } = site;
        await browser.saveSite(fields, 0);
        await browser.saveBorehole(site.id, boreholes[0], 0);
        return (await browser.loadAll())[0];
      },
    ],
  ])('%s', async (_what, read) => {
    expect(texts(await read())).toEqual([CLEAN, CLEAN, CLEAN]);
  });

  it('stored templates', async () => {
    const store = await started(fakeStorage({ settings: { seeded: 'x', templates: JSON.stringify([{ name: LONE, options: {} }]) } }));
    expect(store.templates.map((t) => t.name)).toEqual([CLEAN]);
  });

  it('typing or pasting into a field bound to a record', () => {
    const stop = keepTypedTextWellFormed(window);
    try {
      const record = { description: '' };
      const area = document.createElement('textarea');
      // As a field binding does: it reads the value on the field itself.
      area.addEventListener('input', () => (record.description = area.value));
      document.body.append(area);
      area.value = `ab\ud800cd`;
      area.setSelectionRange(3, 3);
      area.dispatchEvent(new Event('input', { bubbles: true }));
      expect(record.description).toBe('ab\ufffdcd');
      expect(area.selectionStart).toBe(3);
      area.remove();
    } finally {
      stop();
    }
  });
});

describe('the bridge message', () => {
  it('carries a lone surrogate that slipped past as U+FFFD, and literal backslashes as they are', async () => {
    const sent: string[] = [];
    (window as unknown as { webkit: unknown }).webkit = {
      messageHandlers: { stralo: { postMessage: async (m: string) => (sent.push(m), 'null') } },
    };
    const text = `${LONE} \\ud800 \\\\\ud83d\ude00`;
    await invoke('db_set_setting', { key: 'k', value: text });
    expect(sent[0]).not.toMatch(/(?<!\\)(\\\\)*\\ud[89a-f]/);
    expect(JSON.parse(sent[0]).args.value).toBe(`${CLEAN} \\ud800 \\\\\ud83d\ude00`);
  });

  it.each([
    ['plain text', 'abc'],
    ['a pair', '\ud83d\ude00'],
    ['lone high', 'a\ud800'],
    ['lone low', '\udfffa'],
    ['reversed pair', '\ude00\ud83d'],
    ['a backslash before a lone one', '\\\ud800'],
  ])('wellFormedJson of %s gives the text as wellFormed does', (_what, text) => {
    expect(JSON.parse(wellFormedJson(JSON.stringify(text)))).toBe(wellFormed(text));
  });

  it.each([
    ['an escaped pair', '"\\ud83d\\ude00"', '\ud83d\ude00'],
    ['an escaped pair in capitals after a lone one', '"\\uD800\\uD83D\\uDE00"', '\ufffd\ud83d\ude00'],
    ['an escaped backslash before the letters', '"\\\\ud800"', '\\ud800'],
  ])('wellFormedJson of JSON text with %s', (_what, json, text) => {
    expect(JSON.parse(wellFormedJson(json))).toBe(text);
  });
});
