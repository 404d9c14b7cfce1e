// Vite plugin: @font-face rules whose src is url('subset:<package file>') get
// that font cut down to exactly the characters of the rule's unicode-range,
// inlined as a data URL. The interface and the log sheet take a handful of
// symbols from large font families; this way the program carries a few
// kilobytes of them instead of whole families, and the page decodes no large
// font to draw them.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';

import subsetFont from 'subset-font';

const require = createRequire(import.meta.url);
const FACE = /@font-face\s*\{[^}]*\}/g;
const SUBSET_URL = /url\(\s*(['"]?)subset:([^'")]+)\1\s*\)/g;

/** The code points of a unicode-range value such as "U+25B8, U+25BC-25BE". */
export function rangeCodePoints(value) {
  const points = [];
  for (const part of value.split(',')) {
    const m = /^\s*U\+([0-9a-f]+)(?:-([0-9a-f]+))?\s*$/i.exec(part);
    if (!m) throw new Error(`unicode-range part not understood: ${part}`);
    const from = parseInt(m[1], 16);
    const to = m[2] ? parseInt(m[2], 16) : from;
    if (to < from || to - from > 256) throw new Error(`unicode-range too wide to cut a font to: ${part}`);
    for (let c = from; c <= to; c++) points.push(c);
  }
  return points;
}

const cache = new Map();

function subsetDataUrl(file, text) {
  const key = `${file}\n${text}`;
  if (!cache.has(key)) {
    cache.set(
      key,
      readFile(require.resolve(file))
        .then((font) => subsetFont(font, text, { targetFormat: 'woff2' }))
        .then((cut) => `url(data:font/woff2;base64,${Buffer.from(cut).toString('base64')})`),
    );
  }
  return cache.get(key);
}

async function replaceAsync(text, pattern, replacer) {
  const parts = [];
  let last = 0;
  for (const m of text.matchAll(pattern)) {
    parts.push(text.slice(last, m.index), await replacer(m));
    last = m.index + m[0].length;
  }
  parts.push(text.slice(last));
  return parts.join('');
}

export function symbolFonts() {
  return {
    name: 'stralo-symbol-fonts',
    enforce: 'pre',
    async transform(code, id) {
      if (!/\.css(?:$|\?)/.test(id) || !code.includes('subset:')) return null;
      const out = await replaceAsync(code, FACE, async ([face]) => {
        if (!face.includes('subset:')) return face;
        const range = /unicode-range\s*:\s*([^;}]+)/.exec(face);
        if (!range) throw new Error(`${id}: a subset: font needs a unicode-range to cut it to`);
        const text = String.fromCodePoint(...rangeCodePoints(range[1]));
        return replaceAsync(face, SUBSET_URL, async ([, , file]) => subsetDataUrl(file, text));
      });
      return { code: out, map: null };
    },
  };
}
