// A page that mounts the sheets view for fixture boreholes, for the browser
// checks of printing and for the redraw benchmark. Never shipped.

import { mountSheets } from '../../ui/sheet/testing/harness.svelte';
import type { MountedSheets } from '../../ui/sheet/testing/harness.svelte';
import { fixtureHV1, fixtureJ1, fixtureSite, fixtureStress } from '../../ui/sheet/testing/fixtures';
import { builtInTemplates, defaultOptions } from '../../ui/sheet/options';
import { loadSheetFonts } from '../../ui/sheet/fonts/sheetFonts.svelte';
import type { OutputOptions } from '../../ui/sheet/options';
import type { Borehole, Site } from '../../ui/records/records';
import { demoSites } from '../../ui/state/demo/demo';
// @ts-expect-error plain ES module helpers without type declarations
import { SHEET_SIGNS, crowd } from '../fixtures/crowded.mjs';

const fixtures: Record<string, () => Borehole> = { J1: fixtureJ1, HV1: fixtureHV1, stress: fixtureStress };

/** Sixty characters of text, for header values that are as long as a user may make them. */
const LONG = 'Podrobný inženýrskogeologický a hydrogeologický průzkum obce';

/**
 * A borehole with its site: a fixture ("J1", "HV1", "stress"), a demonstration
 * borehole by name ("demo:J-2"), "long": the demonstration J-1 with every
 * text header value (and the site's) sixty characters long, or "J-1 to
 * 21.575": the demonstration J-1 with its last layer reaching that depth.
 */
function boreholeAndSite(name: string): { borehole: Borehole; site: Site } {
  const crowdedOf = /^(.*) crowded$/.exec(name);
  if (crowdedOf) {
    const found = boreholeAndSite(crowdedOf[1]);
    crowd(found.borehole);
    return found;
  }
  const deepened = /^J-1 to ([\d.]+)$/.exec(name);
  if (deepened) {
    const found = boreholeAndSite('demo:J-1');
    found.borehole.layers[found.borehole.layers.length - 1].to = Number(deepened[1]);
    return found;
  }
  if (name.startsWith('demo:') || name === 'long') {
    const wanted = name === 'long' ? 'J-1' : name.slice('demo:'.length);
    for (const site of demoSites()) {
      const borehole = site.boreholes.find((b) => b.name === wanted);
      if (!borehole) continue;
      if (name === 'long') {
        for (const key of ['purpose', 'method', 'diameter', 'inclination', 'contractor', 'driller', 'loggedBy', 'checkedBy'] as const) {
          borehole[key] = LONG;
        }
        Object.assign(site, { code: '2026-041/A', name: LONG, client: LONG, locality: LONG, coordSystem: 'S-JTSK / Krovak East North', heightSystem: 'Bpv' });
      }
      return { borehole, site };
    }
    throw new Error(`no demonstration borehole ${wanted}`);
  }
  const borehole = fixtures[name]();
  return { borehole, site: fixtureSite([borehole]) };
}

interface ShowRequest {
  fixture: string;
  template?: string;
  options?: Partial<OutputOptions>;
  zoom?: number;
  selectedLayerId?: string | null;
  selectable?: boolean;
}

let current: MountedSheets | null = null;

function pageRule(o: OutputOptions): void {
  // The workbench writes this rule in the program; the check page does it itself.
  let style = document.getElementById('page-rule');
  if (!style) {
    style = document.createElement('style');
    style.id = 'page-rule';
    document.head.appendChild(style);
  }
  style.textContent = `@page { size: ${o.paper} ${o.orientation}; margin: 0; }`;
}

function show(req: ShowRequest): number {
  current?.destroy();
  const { borehole, site } = boreholeAndSite(req.fixture);
  const base = req.template
    ? structuredClone(builtInTemplates().find((t) => t.name === req.template)!.options)
    : defaultOptions();
  const options = { ...base, ...req.options } as OutputOptions;
  pageRule(options);
  const root = document.getElementById('root')!;
  current = mountSheets(root, {
    borehole,
    site,
    options,
    zoom: req.zoom ?? 1,
    selectedLayerId: req.selectedLayerId ?? null,
    onselectlayer: req.selectable ? (id: string) => { if (current) current.props.selectedLayerId = id; } : undefined,
  });
  return document.querySelectorAll('.sheet').length;
}

function quantile(sorted: number[], q: number): number {
  const i = Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1));
  return sorted[i];
}

/**
 * Times `count` description keystrokes on the layer at `layerIndex`: from the
 * change to the finished re-render of every sheet (and, separately, with the
 * browser's style and layout pass forced afterwards).
 */
function timeEdits(layerIndex: number, count: number) {
  if (!current) throw new Error('nothing shown');
  const layer = current.props.borehole.layers[layerIndex];
  const render: number[] = [];
  const withLayout: number[] = [];
  const container = current.props.container!;
  for (let i = 0; i < count + 5; i++) {
    const t0 = performance.now();
    layer.description += i % 2 ? 'a' : ' ';
    current.flush();
    const t1 = performance.now();
    container.getBoundingClientRect();
    void document.body.offsetHeight;
    const t2 = performance.now();
    if (i >= 5) {
      render.push(t1 - t0);
      withLayout.push(t2 - t0);
    }
  }
  const stats = (list: number[]) => {
    const sorted = [...list].sort((a, b) => a - b);
    return { median: quantile(sorted, 0.5), p95: quantile(sorted, 0.95) };
  };
  return { render: stats(render), withLayout: stats(withLayout), sheets: document.querySelectorAll('.sheet').length };
}

(window as unknown as { sheetPage: unknown }).sheetPage = { show, timeEdits, signs: SHEET_SIGNS };
// The sheets wait for their faces; once these have loaded, `show` draws at once.
loadSheetFonts().then(() => {
  document.body.dataset.ready = 'true';
});
