// Every character of the interface's texts renders with a font the program
// brings along, in the real desktop window: the faces the page declares are
// read from its style sheets, their files fetched from the program's scheme
// and their cmaps read, and the engine is asked which face it draws each
// symbol with, in each weight the interface uses.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { fontCodePoints, interfaceCharacters, pageFontFaces, rangeHas } from '../fixtures/glyphs.mjs';
import { startStralo } from './driver.mjs';

const FAMILY = 'IBM Plex Sans';
let app;

before(async () => {
  app = await startStralo();
  await app.waitForDemoData();
});

after(async () => {
  await app?.stop();
});

test('every non-ASCII character of the interface has a glyph in a bundled face of its font', async () => {
  const chars = interfaceCharacters();
  // The list is read from the code; the symbols no IBM Plex face has are in it.
  for (const symbol of ['⧉', '＋', '✕', '⚠', '▾', '×', '…']) assert.ok(chars.some((c) => c.ch === symbol), symbol);
  const faces = (await app.evaluate(pageFontFaces)).filter((f) => f.family === FAMILY);
  const used = faces.filter((f) => chars.some((c) => rangeHas(f.range, c.cp)));
  for (const face of used) {
    const b64 = await app.evaluate(async (url) => {
      const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    }, face.url);
    face.points = fontCodePoints(Buffer.from(b64, 'base64'));
  }
  const missing = chars
    .filter((c) => !used.some((f) => rangeHas(f.range, c.cp) && f.points.has(c.cp)))
    .map((c) => `${c.ch} U+${c.cp.toString(16).toUpperCase()} (${c.files.join(', ')})`);
  assert.deepEqual(missing, []);
});

test('the engine takes each symbol from a bundled face, in every weight of the interface', async () => {
  const symbols = interfaceCharacters().filter((c) => !/\p{L}/u.test(c.ch));
  for (const weight of [400, 500, 600]) {
    const ranges = await app.evaluate(
      async (font, texts) => {
        const out = [];
        for (const text of texts) {
          const faces = await document.fonts.load(font, text);
          out.push(faces.filter((f) => f.status === 'loaded').map((f) => f.unicodeRange));
        }
        return out;
      },
      `${weight} 16px "${FAMILY}"`,
      symbols.map((c) => c.ch),
    );
    const without = symbols.filter((c, i) => !ranges[i].some((r) => rangeHas(r, c.cp))).map((c) => c.ch);
    assert.deepEqual(without, [], `weight ${weight}`);
  }
});

test('the add buttons show the full-width plus itself, not a plus drawn over it', async () => {
  await app.evaluate(() => {
    [...document.querySelectorAll('button[title="Otevřít v záložce"]')].find((b) => b.textContent.includes('J-1')).click();
    return true;
  });
  await app.xkeys('alt+2');
  const add = await app.waitFor(() => {
    const b = [...document.querySelectorAll('button')].find((e) => e.textContent.includes('Přidat vzorek'));
    if (!b) return null;
    const drawn = [...b.querySelectorAll('*')].map((e) => getComputedStyle(e, '::after').content).filter((c) => c !== 'none' && c !== 'normal');
    return { text: b.textContent, children: b.children.length, drawn, color: getComputedStyle(b).color };
  });
  assert.deepEqual(add, { text: '＋ Přidat vzorek', children: 0, drawn: [], color: add.color });
});
