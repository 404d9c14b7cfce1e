// @vitest-environment jsdom
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { finishSheetDrawing } from './redraw';
import { QUIET_MS } from './sheetsDrawing.svelte';
import { mountSheets } from '../testing/harness.svelte';
import type { MountedSheets } from '../testing/harness.svelte';
import { builtInTemplates, defaultOptions } from '../options';
import { fixtureJ1, fixtureSite } from '../testing/fixtures';

// A stand-in for the canvas, switched on by the test that needs one: narrow
// families measure narrower, so a change of font family moves line breaks.
const canvas = vi.hoisted(() => ({
  on: false,
  fonts: [] as string[],
  context() {
    let font = '';
    return {
      get font() { return font; },
      set font(value: string) { font = value; canvas.fonts.push(value); },
      measureText(text: string) {
        const px = Number.parseFloat(font);
        return { width: text.length * px * (font.includes('Narrow') ? 0.3 : 0.6) };
      },
    };
  },
}));
vi.mock('../fitting/measure', async (original) => {
  const actual = await original<typeof import('../fitting/measure')>();
  return { ...actual, createMeasureContext: () => (canvas.on ? canvas.context() : null) };
});

let mounted: MountedSheets | null = null;
afterEach(() => {
  canvas.on = false;
  canvas.fonts = [];
  mounted?.destroy();
  mounted = null;
  document.body.innerHTML = '';
});

function show(change: Partial<Parameters<typeof mountSheets>[1]> = {}) {
  const borehole = fixtureJ1();
  mounted = mountSheets(document.body, {
    borehole, site: fixtureSite([borehole]), options: defaultOptions(), zoom: 1, selectedLayerId: null, ...change,
  });
  return mounted;
}

const sheets = () => [...document.querySelectorAll('.sheets > .sheet')] as HTMLElement[];

describe('sheets view', () => {
  test('one box per page with the zoomed size and the true size as custom properties', () => {
    const m = show({ zoom: 0.5 });
    const [box] = sheets();
    expect(sheets()).toHaveLength(1);
    expect(box.style.width).toBe('105mm');
    expect(box.style.height).toBe('148.5mm');
    expect(box.style.getPropertyValue('--pw')).toBe('210mm');
    expect(box.style.getPropertyValue('--ph')).toBe('297mm');
    expect(m.props.container).toBe(document.querySelector('.sheets'));
    m.props.zoom = 2;
    m.flush();
    expect(sheets()[0].style.width).toBe('420mm');
    expect(sheets()[0]).toBe(box);
  });

  test('pages are kept in place while content changes and only added or removed at the end', () => {
    const m = show();
    const first = sheets()[0].querySelector('svg');
    const firstText = () => [...first!.querySelectorAll('text')].find((t) => t.textContent?.startsWith('Štěrk písčitý, '));
    expect(firstText()).toBeTruthy();
    m.props.borehole.layers[3].description = 'Změněný popis.';
    m.flush();
    expect(sheets()[0].querySelector('svg')).toBe(first);
    expect([...first!.querySelectorAll('text')].some((t) => t.textContent === 'Změněný popis.')).toBe(true);

    m.props.options = structuredClone(builtInTemplates()[1].options);
    m.flush();
    expect(sheets()).toHaveLength(2);
    expect(sheets()[0].querySelector('svg')).toBe(first);
    expect(sheets()[1].querySelector('svg')?.querySelector('#pg1-body')).not.toBeNull();
  });

  test('selection: no overlay without a handler; the highlight shows only on the page holding the layer', () => {
    show({ options: structuredClone(builtInTemplates()[1].options) });
    expect(document.querySelector('.ui')).toBeNull();
    mounted!.destroy();
    const onselect = vi.fn();
    // L7 (12–15 m) lies wholly on the second page (9.65–19.3 m).
    const borehole = fixtureJ1();
    borehole.layers[5].to = 12;
    borehole.layers.push({ ...borehole.layers[5], id: 'L7', to: 15 });
    show({ borehole, options: structuredClone(builtInTemplates()[1].options), selectedLayerId: 'L7', onselectlayer: onselect });
    const [one, two] = sheets();
    const highlighted = (el: Element) => [...el.querySelectorAll('rect.ui')].filter((r) => r.getAttribute('stroke') === '#0078d4');
    expect(highlighted(one)).toHaveLength(0);
    expect(highlighted(two)).toHaveLength(1);
    (two.querySelector('rect.ui[data-layer-id="L7"]') as SVGRectElement).dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(onselect).toHaveBeenCalledWith('L7');
  });

  test('switching the font family measures all text anew with the new family', () => {
    canvas.on = true;
    const m = show();
    const descriptionLines = () => [...document.querySelectorAll('svg g[clip-path] text')]
      .filter((t) => ['74.8', '76.2'].includes(t.getAttribute('x') ?? '')).length;
    const sans = descriptionLines();
    expect(canvas.fonts.some((f) => f.endsWith('px Arial, Helvetica, sans-serif'))).toBe(true);
    m.props.options.fontFamily = 'condensed';
    m.flush();
    expect(canvas.fonts.at(-1)).toMatch(/px "Arial Narrow", Arial, sans-serif$/);
    expect(descriptionLines()).toBeLessThan(sans);
  });
});

describe('redraw', () => {
  // The frames of the page, run by hand.
  const frames = new Map<number, FrameRequestCallback>();
  let nextFrame = 1;
  const runFrame = () => {
    const due = [...frames.values()];
    frames.clear();
    for (const f of due) f(0);
    flushSync();
  };
  beforeEach(() => {
    frames.clear();
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => (frames.set(nextFrame, f), nextFrame++));
    vi.stubGlobal('cancelAnimationFrame', (id: number) => void frames.delete(id));
  });
  afterEach(() => vi.unstubAllGlobals());

  const hasText = (root: ParentNode, text: string) => [...root.querySelectorAll('text')].some((t) => t.textContent === text);

  test('keystrokes only mark the sheet; the next frame draws the latest text once', () => {
    const m = show();
    const layers = m.props.borehole.layers;
    for (const text of ['P', 'Pí', 'Pís', 'Písek']) {
      layers[3].description = text;
      flushSync();
    }
    // Nothing drawn yet, and one frame asked for, not one per change.
    expect(hasText(document, 'Písek')).toBe(false);
    expect(frames.size).toBe(1);
    runFrame();
    expect(hasText(document, 'Písek')).toBe(true);
    expect(hasText(document, 'Pís')).toBe(false);
    expect(frames.size).toBe(0);
  });

  test('printing and the export finish a pending drawing first', () => {
    const m = show();
    m.props.borehole.layers[3].description = 'Před tiskem.';
    m.props.borehole.name = 'J-1 nový';
    finishSheetDrawing();
    expect(hasText(document, 'Před tiskem.')).toBe(true);
    expect(document.querySelector('.log-page')!.textContent).toContain('J-1 nový');
    // The frame asked for earlier has nothing left to do.
    const before = document.querySelector('.log-page')!.innerHTML;
    runFrame();
    expect(document.querySelector('.log-page')!.innerHTML).toBe(before);
  });

  test('pressing a mouse button on the sheets finishes a pending drawing before the click lands', () => {
    const onselect = vi.fn();
    const m = show({ onselectlayer: onselect });
    // A layer added just now: its band exists only once the drawing has caught up.
    const last = m.props.borehole.layers.at(-1)!;
    m.props.borehole.layers.push({ ...last, id: 'L9', to: (last.to ?? 0) + 0.5 });
    flushSync();
    expect(document.querySelector('rect.ui[data-layer-id="L9"]')).toBeNull();
    document.querySelector('.sheets')!.dispatchEvent(new Event('pointerdown', { bubbles: true }));
    const band = document.querySelector('rect.ui[data-layer-id="L9"]');
    expect(band).not.toBeNull();
    band!.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    expect(onselect).toHaveBeenCalledWith('L9');
  });

  test('a new base of the last layer redraws the header depth; a description edit leaves the header as it was', () => {
    const m = show();
    const headerText = () => [...document.querySelectorAll('.log-page tspan')].map((t) => t.textContent).join('|');
    const layers = m.props.borehole.layers;
    const before = headerText();
    layers[2].description = 'Jen popis.';
    flushSync();
    runFrame();
    expect(hasText(document, 'Jen popis.')).toBe(true);
    expect(headerText()).toBe(before);
    const last = layers.at(-1)!;
    last.to = (last.to ?? 0) + 1;
    flushSync();
    runFrame();
    expect(headerText()).not.toBe(before);
    expect(headerText()).toMatch(new RegExp(`\\|${String(last.to).replace('.', ',')}(,0+)? m\\|`));
  });

  test.each([
    ['descriptions', [[3, 'description', 'P'], [3, 'description', 'Písek jemnozrnný, slídnatý, okrový, vlhký'], [1, 'description', '']]],
    ['every text column of a layer in turn', [[2, 'classification', 'F4 CS'], [2, 'consistency', 'tuhá'], [2, 'weathering', 'W3'], [2, 'description', 'Jíl.']]],
    ['a stratigraphy, then a description of the same layer', [[4, 'stratigraphy', 'kvartér'], [4, 'description', 'Štěrk.']]],
  ] as const)('edits of layer texts, drawn part by part, end as a whole drawing of the same data: %s', (_, edits) => {
    const m = show({ options: structuredClone(builtInTemplates()[1].options) });
    for (const [layer, field, text] of edits) {
      (m.props.borehole.layers[layer] as unknown as Record<string, string>)[field] = text;
      flushSync();
      runFrame();
    }
    const edited = [...document.querySelectorAll('.log-page')].map((p) => p.innerHTML);
    const data = JSON.parse(JSON.stringify(m.props.borehole));
    m.destroy();
    mounted = null;
    document.body.innerHTML = '';
    show({ borehole: data, options: structuredClone(builtInTemplates()[1].options) });
    runFrame();
    expect([...document.querySelectorAll('.log-page')].map((p) => p.innerHTML)).toEqual(edited);
  });

  test('a change in one layer draws its page in the frame; pages out of view follow when the user pauses', () => {
    // The second page is reported out of view.
    const observed: { cb: IntersectionObserverCallback } = { cb: () => {} };
    vi.stubGlobal('IntersectionObserver', class {
      constructor(cb: IntersectionObserverCallback) { observed.cb = cb; }
      observe(target: HTMLElement) {
        const entry = { target, isIntersecting: target.dataset.page === '0' } as unknown as IntersectionObserverEntry;
        observed.cb([entry], this as unknown as IntersectionObserver);
      }
      unobserve() {}
      disconnect() {}
    });
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    try {
      const borehole = fixtureJ1();
      borehole.layers[5].to = 12;
      borehole.layers.push({ ...borehole.layers[5], id: 'L7', to: 15 });
      const m = show({ borehole, options: structuredClone(builtInTemplates()[1].options) });
      const [one, two] = sheets();
      const body = (el: Element) => el.querySelector('svg g[clip-path]')!.innerHTML;
      // L1 lies on the first page only: the frame draws that page and no other.
      const second = body(two);
      m.props.borehole.layers[0].description = 'Nahoře.';
      flushSync();
      runFrame();
      expect(hasText(one, 'Nahoře.')).toBe(true);
      expect(body(two)).toBe(second);

      // The name is on every page; the page out of view keeps its drawing until the user pauses.
      m.props.borehole.name = 'J-1b';
      flushSync();
      runFrame();
      expect(one.textContent).toContain('J-1b');
      expect(two.textContent).not.toContain('J-1b');
      vi.advanceTimersByTime(QUIET_MS + 10);
      flushSync();
      expect(two.textContent).toContain('J-1b');
    } finally {
      vi.useRealTimers();
    }
  });
});
