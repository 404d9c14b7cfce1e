import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, expect, test } from '@playwright/test';
import type { Page } from '@playwright/test';
// @ts-expect-error plain ES module helpers without type declarations
import { outDir } from '../pages/build.mjs';
// @ts-expect-error plain ES module helpers without type declarations
import { serveDir } from '../pages/serve.mjs';
// @ts-expect-error plain ES module helpers without type declarations
import { sheetFontWidths, sheetTextProblems } from '../fixtures/sheetTextCheck.mjs';
import {
  distinctCharacters, emptyFontconfig, pageFontFaces, sheetCharactersWithoutFace, sheetGlyphsMissing,
  // @ts-expect-error plain ES module helpers without type declarations
} from '../fixtures/glyphs.mjs';

// The drawn sheets in Chromium, where no Arial, Times New Roman or Arial
// Narrow is installed (fontconfig answers DejaVu Sans): the sheet measures and
// draws with faces of the same widths, and no text of any sheet runs into
// another, across a column separator, out of its header field, heading cell
// or legend cell, or out of the frame; for every built-in template, font,
// font size, paper and orientation.

let server: { url: string; close: () => Promise<void> };

test.beforeAll(async () => {
  server = await serveDir(outDir);
});

test.afterAll(async () => {
  await server?.close();
});

async function open(page: Page): Promise<void> {
  await page.goto(server.url);
  await page.waitForSelector('body[data-ready="true"]', { state: 'attached' });
  await page.addScriptTag({ content: `window.sheetTextProblems = ${sheetTextProblems.toString()};` });
}

test('"213,45" measures and draws with the widths of Arial, Arial Narrow and Times New Roman', async ({ page }) => {
  await open(page);
  const widths = await page.evaluate(sheetFontWidths);
  const expected = { sans: 3.0586, condensed: 2.5083, serif: 2.75 };
  for (const [name, em] of Object.entries(expected)) {
    expect(widths[name].measured, name).toBeCloseTo(em, 3);
    expect(widths[name].drawn, name).toBeCloseTo(em, 2);
  }
});

const templates = [
  'Inženýrská geologie (IG)',
  'Skalní jádro',
  'Geotechnika s SPT',
  'Hydrogeologický vrt (HG)',
  'Jednoduchý (grafika + popis)',
];
const boreholes = [
  ['demo:J-1', 'J-1'],
  ['demo:J-2', 'J-2'],
  ['demo:HV-1', 'HV-1'],
  ['long', 'J-1 with sixty-character header values'],
];

for (const [fixture, name] of boreholes) {
  for (const template of templates) {
    test(`${name} under "${template}": no text overlaps or leaves its place, in every font, size, paper and orientation`, async ({ page }) => {
      await open(page);
      const faults = await page.evaluate(({ fixture, template }) => {
        const w = window as unknown as {
          sheetPage: { show: (req: unknown) => number };
          sheetTextProblems: () => string[];
        };
        const out: string[] = [];
        for (const fontFamily of ['sans', 'condensed', 'serif']) {
          for (const fontSize of [2.1, 2.5, 2.8, 3.2, 3.5]) {
            for (const paper of ['A4', 'A3']) {
              for (const orientation of ['portrait', 'landscape']) {
                const options = { fontFamily, fontSize, paper, orientation };
                const sheets = w.sheetPage.show({ fixture, template, options });
                if (sheets < 1) out.push(`${JSON.stringify(options)}: no sheet drawn`);
                const problems = w.sheetTextProblems();
                if (problems.length) out.push(`${JSON.stringify(options)}:\n  ${problems.slice(0, 8).join('\n  ')}`);
              }
            }
          }
        }
        return out;
      }, { fixture, template });
      expect(faults.join('\n')).toBe('');
    });
  }
}

for (const template of templates) {
  test(`crowded J-1 under "${template}": samples, tests and water at one depth, layers of 1 cm and a five-digit negative ground level stay readable and whole`, async ({ page }) => {
    await open(page);
    const found = await page.evaluate((template) => {
      const w = window as unknown as {
        sheetPage: { show: (req: unknown) => number };
        sheetTextProblems: () => string[];
      };
      const out: string[] = [];
      const elevations = new Set<string>();
      for (const fontFamily of ['sans', 'condensed', 'serif']) {
        for (const fontSize of [2.5, 3.5]) {
          for (const paper of ['A4', 'A3']) {
            for (const orientation of ['portrait', 'landscape']) {
              // Ground level shown in every template, with its elevations under the base depths.
              const options = { fontFamily, fontSize, paper, orientation, boundaryElevation: true };
              w.sheetPage.show({ fixture: 'demo:J-1 crowded', template, options });
              const problems = w.sheetTextProblems();
              if (problems.length) out.push(`${JSON.stringify(options)}:\n  ${problems.slice(0, 8).join('\n  ')}`);
              if (fontSize === 3.5 && paper === 'A3') {
                for (const t of document.querySelectorAll('svg.log-page g[clip-path] text')) {
                  if (t.textContent!.startsWith('-1234')) elevations.add(t.textContent!);
                }
              }
            }
          }
        }
      }
      return { out, elevations: [...elevations] };
    }, template);
    expect(found.out.join('\n')).toBe('');
    // At 10 pt on A3 the first elevation label reads whole wherever the template has the column.
    if (found.elevations.length) expect(found.elevations).toContain('-12345,68');
    for (const e of found.elevations) expect(e).toMatch(/^-1234\d,\d\d$/);
  });
}

test('hydrogeological template on A3 portrait at 10 pt: every elevation label whole', async ({ page }) => {
  await open(page);
  const labels = await page.evaluate(() => {
    const w = window as unknown as { sheetPage: { show: (req: unknown) => number } };
    w.sheetPage.show({ fixture: 'demo:J-1 crowded', template: 'Hydrogeologický vrt (HG)', options: { fontSize: 3.5, paper: 'A3', orientation: 'portrait' } });
    const svg = document.querySelector('svg.log-page')!;
    return [...svg.querySelectorAll('g[clip-path] text')].map((t) => t.textContent!).filter((t) => /^-12\d\d\d/.test(t));
  });
  expect(labels.length).toBeGreaterThan(5);
  expect(labels[0]).toBe('-12345,68');
  for (const label of labels) expect(label).toMatch(/^-123\d\d,\d\d$/);
});

test('J-1 ending exactly at the end of its first sheet, legend on the last: the end mark whole on both sheets', async ({ page }) => {
  await open(page);
  const found = await page.evaluate(() => {
    const w = window as unknown as { sheetPage: { show: (req: unknown) => number }; sheetTextProblems: () => string[] };
    const sheets = w.sheetPage.show({ fixture: 'J-1 to 21.575', template: 'Hydrogeologický vrt (HG)' });
    const marks = [...document.querySelectorAll('svg.log-page')].map((svg) => {
      const clip = svg.querySelector('defs clipPath rect')!.getBBox();
      const mark = [...svg.querySelectorAll('g[clip-path] text')].find((t) => t.textContent!.startsWith('Konec vrtu'));
      if (!mark) return null;
      const box = mark.getBBox();
      const baseline = Number(mark.getAttribute('y'));
      return { text: mark.textContent, inside: baseline < clip.y + clip.height && baseline - 0.7 * Number(mark.getAttribute('font-size')) > clip.y && box.x >= clip.x };
    });
    return { sheets, marks, problems: w.sheetTextProblems() };
  });
  expect(found.sheets).toBe(2);
  expect(found.marks).toEqual([{ text: 'Konec vrtu 21,58 m', inside: true }, { text: 'Konec vrtu 21,58 m', inside: true }]);
  expect(found.problems).toEqual([]);
});

test('the check finds text drawn over text, across a column separator and a number cut short', async ({ page }) => {
  // Control: a page with both faults planted is not passed as clean.
  await open(page);
  const problems = await page.evaluate(() => {
    const w = window as unknown as { sheetPage: { show: (req: unknown) => number }; sheetTextProblems: () => string[] };
    w.sheetPage.show({ fixture: 'demo:J-1' });
    const body = document.querySelector('svg.log-page > g[clip-path]')!;
    const first = body.querySelector('text')!;
    const copy = first.cloneNode(true) as SVGTextElement;
    copy.setAttribute('x', String(Number(first.getAttribute('x')) + 0.5));
    body.appendChild(copy);
    const cut = first.cloneNode(true) as SVGTextElement;
    cut.textContent = '-12345…';
    cut.setAttribute('y', String(Number(first.getAttribute('y')) + 20));
    body.appendChild(cut);
    const wide = first.cloneNode(true) as SVGTextElement;
    wide.textContent = 'Velmi dlouhý text přes celý sloupec a dál';
    wide.removeAttribute('textLength');
    wide.setAttribute('y', String(Number(first.getAttribute('y')) + 40));
    body.appendChild(wide);
    return w.sheetTextProblems();
  });
  expect(problems.some((p) => p.includes('overlaps'))).toBe(true);
  expect(problems.some((p) => p.includes('crosses a column separator'))).toBe(true);
  expect(problems.some((p) => p.includes('"-12345…"') && p.includes('a number cut short'))).toBe(true);
});

test('on a machine without fonts, every character of the sheets comes from a face the sheet brings along', async () => {
  // A Chromium of its own whose fontconfig offers no font at all: a character
  // no bundled face carries would show as a box.
  const dir = mkdtempSync(join(tmpdir(), 'stralo-nofonts-'));
  const env = { ...process.env, FONTCONFIG_FILE: emptyFontconfig(dir) } as Record<string, string>;
  expect(execFileSync('fc-list', { env, encoding: 'utf8' }).trim()).toBe('');
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    env,
  });
  try {
    const page = await browser.newPage();
    await open(page);
    const text = await page.evaluate(() => {
      const w = window as unknown as { sheetPage: { show: (req: unknown) => number; signs: string } };
      let all = w.sheetPage.signs;
      // Every text of several sheets (the footer's arrow among them) in every template.
      for (const template of ['Inženýrská geologie (IG)', 'Skalní jádro', 'Geotechnika s SPT', 'Hydrogeologický vrt (HG)', 'Jednoduchý (grafika + popis)']) {
        w.sheetPage.show({ fixture: 'demo:J-1 crowded', template, options: { paper: 'A4', orientation: 'portrait', lang: 'cs' } });
        for (const t of document.querySelectorAll('svg.log-page text')) all += t.textContent;
      }
      return all;
    });
    expect(text).toContain('pokračování →');
    const chars: string[] = distinctCharacters(text);
    for (const sign of ['→', '∅', 'Ø', '₃', '²', '⁻', '°', '±', '×', 'µ', '‰', '≤', '≥', '–', '—', '…', '„', '“', '‚', '‘']) expect(chars).toContain(sign);

    const faces = await page.evaluate(pageFontFaces);
    const missing = await sheetGlyphsMissing(faces, chars, async (url: string) =>
      url.startsWith('data:') ? Buffer.from(url.slice(url.indexOf(',') + 1), 'base64') : (await page.request.get(url)).body());
    expect(missing).toEqual([]);
    expect(await page.evaluate(sheetCharactersWithoutFace, chars)).toEqual([]);
  } finally {
    await browser.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
