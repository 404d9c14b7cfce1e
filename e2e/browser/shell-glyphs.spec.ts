import { expect, test } from '@playwright/test';

import { fontCodePoints, interfaceCharacters, pageFontFaces, rangeHas } from '../fixtures/glyphs.mjs';

// Every character of the interface's texts has a glyph in a face the page
// brings along (read from the faces the page declares and their files'
// cmaps), and Chromium takes each symbol from such a face in every weight the
// interface uses. The desktop suite proves the same in the desktop window.

const FAMILY = 'IBM Plex Sans';

interface Face {
  family: string;
  range: string;
  url: string;
}

test('every non-ASCII character of the interface has a glyph in a bundled face', async ({ page, request }) => {
  await page.goto('./');
  await expect(page.getByRole('button', { name: '+ Nová lokalita' })).toBeVisible();
  const chars: { cp: number; ch: string; files: string[] }[] = interfaceCharacters();
  const faces: Face[] = (await page.evaluate(pageFontFaces)).filter((f: Face) => f.family === FAMILY);
  const used: (Face & { points?: Set<number> })[] = faces.filter((f) => chars.some((c) => rangeHas(f.range, c.cp)));
  for (const face of used) {
    const bytes = face.url.startsWith('data:')
      ? Buffer.from(face.url.slice(face.url.indexOf(',') + 1), 'base64')
      : await (await request.get(face.url)).body();
    face.points = fontCodePoints(bytes);
  }
  const missing = chars
    .filter((c) => !used.some((f) => rangeHas(f.range, c.cp) && f.points!.has(c.cp)))
    .map((c) => `${c.ch} (${c.files.join(', ')})`);
  expect(missing).toEqual([]);

  const symbols = chars.filter((c) => !/\p{L}/u.test(c.ch));
  for (const weight of [400, 500, 600]) {
    const ranges = await page.evaluate(
      async ([font, texts]) => {
        const out: string[][] = [];
        for (const text of texts) {
          const loaded = await document.fonts.load(font, text);
          out.push(loaded.filter((f) => f.status === 'loaded').map((f) => f.unicodeRange));
        }
        return out;
      },
      [`${weight} 16px "${FAMILY}"`, symbols.map((c) => c.ch)] as const,
    );
    expect(symbols.filter((c, i) => !ranges[i].some((r) => rangeHas(r, c.cp))).map((c) => c.ch), `weight ${weight}`).toEqual([]);
  }
});
