// Redraw time of the sheets view in headless Chromium: from one keystroke in a
// layer description to the finished re-render of all sheets of the borehole,
// over 100 changes, for the demonstration borehole J-1 and for a stress
// borehole of 500 layers over 200 m. Prints BENCH lines.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = await import(pathToFileURL(path.join(repo, 'e2e/node_modules/playwright-core/index.mjs')).href);
const { buildSheetPage } = await import(pathToFileURL(path.join(repo, 'e2e/pages/build.mjs')).href);
const { serveDir } = await import(pathToFileURL(path.join(repo, 'e2e/pages/serve.mjs')).href);

const server = await serveDir(await buildSheetPage());
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'stralo-bench-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  viewport: { width: 1500, height: 950 },
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});

const bench = (name, value, unit, target) =>
  console.log(['BENCH', name, value.toFixed(3), unit, target].join('\t'));

try {
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready="true"]', { state: 'attached' });
  const runs = [
    { name: 'J-1', fixture: 'J1', layer: 3, target: 4 },
    { name: 'stress 500 layers', fixture: 'stress', layer: 250, target: 16 },
  ];
  for (const run of runs) {
    await page.evaluate((r) => window.sheetPage.show({ fixture: r.fixture }), run);
    const result = await page.evaluate((r) => window.sheetPage.timeEdits(r.layer, 100), run);
    const tag = `sheet redraw ${run.name} (${result.sheets} sheets)`;
    bench(`${tag} median`, result.render.median, 'ms', `<= ${run.target}`);
    bench(`${tag} p95`, result.render.p95, 'ms', '');
    bench(`${tag} with browser layout median`, result.withLayout.median, 'ms', '');
  }
} finally {
  await context.close();
  await server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
