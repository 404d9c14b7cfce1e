// Printing to PDF from the desktop program, under Xvfb: the stress borehole
// (500 layers over 200 m, long descriptions, 50 remarks) on A4 portrait, from
// Ctrl+P to the PDF file written, through the same print code as the print
// dialog's "Print to File". The first print of a run also makes the
// interface's fonts known to the print drawing. Run by scripts/bench.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { Keys, startStralo } from '../e2e/desktop/driver.mjs';
import { pageSizes } from '../e2e/desktop/pdf.mjs';
import { storeSite, stressBorehole } from '../e2e/fixtures/print.mjs';
import { line, median } from './figures.mjs';

const RUNS = 5;

const dir = mkdtempSync(join(tmpdir(), 'stralo-bench-print-'));
const app = await startStralo({ dir, keepDir: true });
try {
  await app.waitForElement('button.code', { timeoutMs: 30_000 });
  await storeSite(app, 'Zátěžový vrt', '2026-999', [stressBorehole()]);
  await app.waitForElement('button.code', { timeoutMs: 30_000 });
  await app.evaluate(() => [...document.querySelectorAll('button.code')].find((b) => b.textContent.trim() === '2026-999').click());
  await app.waitFor(() => [...document.querySelectorAll('button.open .holename')].some((h) => h.textContent === 'STRESS'));
  await app.evaluate(() =>
    [...document.querySelectorAll('button.open')].find((b) => b.querySelector('.holename').textContent === 'STRESS').click(),
  );
  await app.waitForElement('.sheet svg.log-page', { timeoutMs: 30_000 });
  const sheets = await app.evaluate(() => document.querySelectorAll('.sheet').length);

  const times = [];
  for (let run = 0; run < RUNS; run++) {
    const file = join(dir, `stress-${run}.pdf`);
    let started = 0;
    await app.printToFile(file, async () => {
      started = performance.now();
      await app.keys(Keys.Control, 'p');
    });
    times.push(performance.now() - started);
    const pages = pageSizes(file).length;
    if (pages !== sheets) throw new Error(`${pages} pages printed for ${sheets} sheets`);
  }
  const tag = `print: Ctrl+P to PDF written, stress borehole (${sheets} sheets)`;
  line(`${tag}, first print of the run`, times[0].toFixed(0), 'ms', '');
  line(`${tag}, median of the next ${RUNS - 1}`, median(times.slice(1)).toFixed(0), 'ms', '');
} finally {
  await app.stop();
  rmSync(dir, { recursive: true, force: true });
}
