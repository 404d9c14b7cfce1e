import { describe, expect, it } from 'vitest';
import { rangeCodePoints, symbolFonts } from './symbolFonts.js';

type Transform = (code: string, id: string) => Promise<{ code: string } | null>;
const transform = symbolFonts().transform as unknown as Transform;

describe('symbol fonts', () => {
  it.each([
    ['U+29C9', [0x29c9]],
    ['U+25B8, U+25BC-25BE', [0x25b8, 0x25bc, 0x25bd, 0x25be]],
    ['u+ff0b', [0xff0b]],
  ])('the unicode-range %s', (range, points) => {
    expect(rangeCodePoints(range)).toEqual(points);
  });

  it.each(['U+0-FFFF', 'U+25BE-25B8', 'U+4??', 'latin'])('refuses to cut a font to %s', (range) => {
    expect(() => rangeCodePoints(range)).toThrow();
  });

  it('inlines the font cut to the rule\'s characters and leaves other rules alone', async () => {
    const css = `@font-face { font-family: A; src: url(./a.woff2); }
@font-face { font-family: B; src: url('subset:@fontsource/noto-sans-math/files/noto-sans-math-latin-400-normal.woff2') format('woff2'); unicode-range: U+29C9; }`;
    const out = (await transform(css, '/x/symbols.css'))!.code;
    expect(out).toContain('src: url(./a.woff2);');
    expect(out).not.toContain('subset:');
    const data = /url\(data:font\/woff2;base64,([A-Za-z0-9+/=]+)\) format\('woff2'\)/.exec(out);
    expect(data).not.toBeNull();
    // A few kilobytes, not the family's quarter megabyte.
    expect(atob(data![1]).length).toBeLessThan(8000);
    expect(await transform(css, '/x/main.ts')).toBeNull();
  });

  it('a subset font without a unicode-range is an error', async () => {
    await expect(transform(`@font-face { src: url(subset:@fontsource/noto-sans-math/files/noto-sans-math-latin-400-normal.woff2); }`, 'a.css')).rejects.toThrow(/unicode-range/);
  });
});
