// @vitest-environment jsdom
import { describe, expect, test, vi } from 'vitest';

// A document font set whose loads finish when the test says so.
const fonts = vi.hoisted(() => {
  const listeners: ((event: unknown) => void)[] = [];
  let finish: () => void = () => {};
  const done = new Promise<void>((resolve) => { finish = resolve; });
  return {
    queries: [] as string[],
    finish: () => finish(),
    set: {
      load(query: string) {
        fonts.queries.push(query);
        return done.then(() => []);
      },
      addEventListener(_type: string, listener: (event: unknown) => void) {
        listeners.push(listener);
      },
    },
    loaded(family: string) {
      for (const l of listeners) l({ fontfaces: [{ family }] });
    },
  };
});

// The canvas stand-in records every font set on it, in order.
const canvas = vi.hoisted(() => ({ fonts: [] as string[] }));
vi.mock('../fitting/measure', async (original) => {
  const actual = await original<typeof import('../fitting/measure')>();
  return {
    ...actual,
    createMeasureContext: () => {
      let font = '';
      return {
        get font() { return font; },
        set font(value: string) { font = value; canvas.fonts.push(value); },
        measureText: (text: string) => ({ width: text.length * Number.parseFloat(font) * 0.5 }),
      };
    },
  };
});

Object.defineProperty(document, 'fonts', { value: fonts.set, configurable: true });

const { mountSheets } = await import('../testing/harness.svelte');
const { defaultOptions } = await import('../options');
const { fixtureJ1, fixtureSite } = await import('../testing/fixtures');
const { loadSheetFonts } = await import('./sheetFonts.svelte');

const sheets = () => document.querySelectorAll('.sheets > .sheet').length;

describe('sheet faces', () => {
  test('J-1 is laid out only once the faces have loaded, and again when a face loads later', async () => {
    const borehole = fixtureJ1();
    const mounted = mountSheets(document.body, {
      borehole, site: fixtureSite([borehole]), options: defaultOptions(), zoom: 1, selectedLayerId: null,
    });
    // Regular, bold and italic of each of the three families are asked for.
    expect(fonts.queries).toEqual([
      'normal 400 10px "Arial"', 'normal 700 10px "Arial"', 'italic 400 10px "Arial"',
      'normal 400 10px "Times New Roman"', 'normal 700 10px "Times New Roman"', 'italic 400 10px "Times New Roman"',
      'normal 400 10px "Arial Narrow"', 'normal 700 10px "Arial Narrow"', 'italic 400 10px "Arial Narrow"',
    ]);
    // Nothing is drawn, and nothing measured, while they load.
    expect(sheets()).toBe(0);
    expect(canvas.fonts).toEqual([]);

    fonts.finish();
    await loadSheetFonts();
    mounted.flush();
    expect(sheets()).toBe(1);
    const measured = canvas.fonts.length;
    expect(measured).toBeGreaterThan(0);

    // A face of another family loading changes nothing; one of the sheet's makes a new layout.
    fonts.loaded('IBM Plex Sans');
    mounted.flush();
    expect(canvas.fonts.length).toBe(measured);
    fonts.loaded('"Arial"');
    mounted.flush();
    expect(canvas.fonts.length).toBeGreaterThan(measured);
    mounted.destroy();
  });
});
