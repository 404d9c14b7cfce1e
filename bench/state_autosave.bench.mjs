// Autosave benchmark: what one edit costs in a large project. The autosave's
// watches must see a change at any depth, and each save pass compares a
// fingerprint of every site and borehole; done naively, both walk the whole
// project on every keystroke.
// Measured in Node on the real store (Svelte's client runtime) with a storage
// adapter that answers at once, for a project of 20 sites with 10 boreholes
// each (40 layers, 10 samples, 10 tests, 5 core runs per borehole).
//
// Figures: the first pass that writes everything, a pass over unchanged data
// (no storage call at all), the watcher's re-run after one keystroke, and the
// pass that follows one edited layer description.

import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const ui = join(root, 'ui');

const entrySource = `
import { flushSync } from 'svelte';
import { newBorehole, newSite, newLayer, newSample, newInSituTest, newCoreRun } from ${JSON.stringify(join(ui, 'records/records.ts'))};
import { Store } from ${JSON.stringify(join(ui, 'state/store.svelte.ts'))};

function project() {
  const sites = [];
  for (let s = 0; s < 20; s++) {
    const site = newSite('Lokalita ' + s);
    site.code = '2026-' + String(s).padStart(3, '0');
    for (let b = 0; b < 10; b++) {
      const bh = newBorehole('J-' + (b + 1));
      let last = null;
      for (let l = 0; l < 40; l++) {
        last = newLayer(last);
        last.description = 'Hlína písčitá, hnědá, tuhá, s úlomky pískovce do 2 cm, vrstva ' + l + '.';
        bh.layers.push(last);
      }
      let sample = null, test = null, run = null;
      for (let i = 0; i < 10; i++) bh.samples.push((sample = newSample(sample)));
      for (let i = 0; i < 10; i++) bh.tests.push((test = newInSituTest(test)));
      for (let i = 0; i < 5; i++) bh.coreRuns.push((run = newCoreRun(run)));
      site.boreholes.push(bh);
    }
    sites.push(site);
  }
  return sites;
}

const calls = { n: 0 };
const instant = {
  info: async () => { calls.n++; return { path: 'bench', nextToExe: false, sqliteVersion: '-', schemaVersion: 1, sites: 0, boreholes: 0, layers: 0, inUserFolder: false }; },
  loadAll: async () => { calls.n++; return []; },
  saveSite: async () => { calls.n++; },
  saveSites: async () => { calls.n++; },
  saveBorehole: async () => { calls.n++; },
  deleteSite: async () => { calls.n++; },
  deleteBorehole: async () => { calls.n++; },
  getSetting: async (key) => { calls.n++; return key === 'seeded' ? '2026-01-01T00:00:00.000Z' : null; },
  setSetting: async () => { calls.n++; },
};

function median(times) {
  times.sort((a, b) => a - b);
  return times[times.length >> 1];
}

export async function run(rounds = 21) {
  const store = new Store(instant, { start: true });
  await store.started;
  // The autosave's own watches stay on; their requests are only counted, and the
  // benchmark runs the passes itself.
  let requests = 0;
  const autosave = store.autosave;
  autosave.schedule = () => { requests++; };
  if (autosave.timer !== null) clearTimeout(autosave.timer);
  autosave.timer = null;
  store.sites = project();
  flushSync();

  let t0 = performance.now();
  await store.flush();
  const first = performance.now() - t0;
  const firstCalls = calls.n;

  const unchanged = [];
  for (let r = 0; r < rounds; r++) {
    calls.n = 0;
    t0 = performance.now();
    await store.flush();
    unchanged.push(performance.now() - t0);
    if (calls.n !== 0) throw new Error('a pass over unchanged data made ' + calls.n + ' storage calls');
  }

  const keystroke = [];
  const pass = [];
  // Only the boreholes open in a tab are watched at every depth: the edited
  // one is opened first, and the pass that records the new tab goes before
  // the measured ones.
  const borehole = store.sites[10].boreholes[5];
  store.open(borehole.id);
  flushSync();
  await store.flush();
  const layer = borehole.layers[20];
  requests = 0;
  for (let r = 0; r < rounds; r++) {
    t0 = performance.now();
    layer.description += 'x';
    flushSync();
    keystroke.push(performance.now() - t0);
    calls.n = 0;
    t0 = performance.now();
    await store.flush();
    pass.push(performance.now() - t0);
    // One borehole write and the storage information read after it.
    if (calls.n !== 2) throw new Error('one edited layer gave ' + calls.n + ' storage calls');
  }
  if (requests !== rounds) throw new Error('the watcher asked for ' + requests + ' passes in ' + rounds + ' keystrokes');
  store.dispose();
  return { first, firstCalls, unchanged: median(unchanged), keystroke: median(keystroke), pass: median(pass) };
}
`;

const started = performance.now();
// Inside ui/node_modules, so the entry resolves 'svelte' like the interface does.
const tmp = mkdtempSync(join(ui, 'node_modules', '.state-autosave-bench-'));
let exitCode = 0;
try {
  writeFileSync(join(tmp, 'entry.js'), entrySource);
  const requireUi = createRequire(join(ui, 'package.json'));
  const vite = await import(pathToFileURL(requireUi.resolve('vite')).href);
  const { svelte } = await import(pathToFileURL(requireUi.resolve('@sveltejs/vite-plugin-svelte')).href);
  await vite.build({
    configFile: false,
    root: tmp,
    logLevel: 'silent',
    plugins: [svelte({ configFile: false, compilerOptions: { dev: false } })],
    resolve: { conditions: ['browser'] },
    build: {
      outDir: join(tmp, 'out'),
      emptyOutDir: true,
      minify: false,
      lib: { entry: join(tmp, 'entry.js'), formats: ['es'], fileName: () => 'bench.js' },
    },
  });

  const mod = await import(pathToFileURL(join(tmp, 'out', 'bench.js')).href);
  const r = await mod.run();
  console.error(`state_autosave: the first pass made ${r.firstCalls} storage calls`);
  const print = (name, value, target) => console.log(['BENCH', name, value.toFixed(3), 'ms', target].join('\t'));
  print('state_autosave.first_pass', r.first, '-');
  print('state_autosave.unchanged_pass.median', r.unchanged, '<= 50');
  print('state_autosave.keystroke_watcher.median', r.keystroke, '<= 16');
  print('state_autosave.edited_layer_pass.median', r.pass, '<= 50');
} catch (err) {
  console.error('state_autosave bench failed:', err);
  exitCode = 1;
} finally {
  rmSync(tmp, { recursive: true, force: true });
  console.error(`state_autosave bench took ${((performance.now() - started) / 1000).toFixed(1)} s`);
}
process.exit(exitCode);
