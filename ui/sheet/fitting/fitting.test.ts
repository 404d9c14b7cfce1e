import { describe, expect, it } from 'vitest';
import type { Measure } from './measure';
import type { TextBlock, TextBlockInput } from './fitting';
import type { LabelBox } from './fitting';
import { ellipsize, fitIntervalText, fitLine, fitNumber, headingLines, layoutTextBlocks, spreadLabels, symbolPlaces, thinLabels, wrapText } from './fitting';

// Deterministic measurers: one millimetre per character whatever the size, or
// one font size per character.
const mono: Measure = (text) => Array.from(text).length;
const bySize: Measure = (text, size) => Array.from(text).length * size;

function close(a: number, b: number): boolean {
  return Math.abs(a - b) < 0.005;
}

describe('wrapText', () => {
  it.each<[string, string, number, string[]]>([
    ['empty text gives one empty line', '', 10, ['']],
    ['only blanks give one empty line', '  \t ', 10, ['']],
    ['a blank line between paragraphs stays', 'ab\n\ncd', 10, ['ab', '', 'cd']],
    ['carriage returns count as white space', 'ab\r\ncd', 10, ['ab', 'cd']],
    ['greedy filling, words joined by one blank', 'aaa  bbb\tccc ddd', 7, ['aaa bbb', 'ccc ddd']],
    ['the no-break space separates words', 'aaa\u00a0bbb', 5, ['aaa', 'bbb']],
    ['a line that fits exactly', 'aaaa bbbbb', 10, ['aaaa bbbbb']],
    ['a word exactly as wide as the line is not broken', 'abcde', 5, ['abcde']],
    // The line before a long word is emitted first, even with room behind it.
    ['a long word starts on a line of its own', 'ab abcdefghij', 5, ['ab', 'abcd-', 'efgh-', 'ij']],
    ['the rest of a broken word takes following words', 'abcdefg hi jk', 5, ['abcd-', 'efg', 'hi jk']],
    ['too narrow for a character and a hyphen: one-character pieces', 'abc', 1, ['a-', 'b-', 'c']],
    ['a single character wider than the line stays whole', 'x yz', 0.5, ['x', 'y-', 'z']],
    ['a negative width still ends', 'ab', -3, ['a-', 'b']],
    ['characters outside the basic plane are never cut in half', '𝔸𝔹𝔺', 2, ['𝔸-', '𝔹𝔺']],
  ])('%s', (_name, text, width, lines) => {
    expect(wrapText(text, width, 2.5, mono)).toEqual(lines);
  });

  it.each<[string, number, string[]]>([
    // "i" is 3 mm, everything else 1 mm: the width per character of the line
    // so far misjudges the words that follow, in both directions.
    ['a run after wide letters that fits exactly', 17, ['iiii mm m']],
    ['a run after wide letters one word short', 16, ['iiii mm', 'm']],
    ['a run after narrow letters that fits exactly', 11, ['mmmm ii', 'i']],
  ])('%s', (_name, width, lines) => {
    const uneven: Measure = (text) => Array.from(text).reduce((w, ch) => w + (ch === 'i' ? 3 : 1), 0);
    const text = lines.join(' ');
    expect(wrapText(text, width, 1, uneven)).toEqual(lines);
  });

  it('measures at the given size', () => {
    // 2 mm per character at size 2: five characters on a 10 mm line.
    expect(wrapText('aa bb cc', 10, 2, bySize)).toEqual(['aa bb', 'cc']);
    expect(wrapText('aa bb cc', 10, 1, bySize)).toEqual(['aa bb cc']);
  });

  it('breaks a word by bisection: measured characters grow in proportion to the word', () => {
    // Per character measured: flat from 1,000 to 100,000 characters, and a
    // few line lengths per line, not the word's length per line.
    const perChar = [1_000, 10_000, 100_000].map((n) => {
      let chars = 0;
      let calls = 0;
      const counting: Measure = (text, size) => {
        calls++;
        chars += text.length;
        return proportional(text, size);
      };
      const word = 'ab'.repeat(n / 2);
      const lines = wrapText(word, 60, 2.5, counting);
      expect(lines.join('').replace(/-/g, '')).toBe(word);
      expect(lines.slice(0, -1).every((l) => l.endsWith('-') && proportional(l, 2.5) <= 60)).toBe(true);
      // Each head is the longest: one more character would not fit.
      const first = lines[0].slice(0, -1);
      expect(proportional(word.slice(0, first.length + 1) + '-', 2.5)).toBeGreaterThan(60);
      return { chars: chars / n, calls: calls / lines.length };
    });
    for (const p of perChar) {
      expect(p.chars).toBeLessThan(30);
      expect(p.calls).toBeLessThan(12);
    }
    expect(perChar[2].chars / perChar[0].chars).toBeLessThan(1.5);
  });

  it.each<[string, string, number]>([
    ['a word', 'x'.repeat(50_000), 120],
    ['a header field', 'Vrt ' + 'y'.repeat(50_000), 40],
  ])('fits a single line of %s cut with an ellipsis, measuring only short heads', (_name, text, width) => {
    let longest = 0;
    const counting: Measure = (t, size) => {
      if (t !== text) longest = Math.max(longest, t.length);
      return proportional(t, size);
    };
    const fitted = fitLine(text, width, 2.5, counting);
    expect(fitted.text.endsWith('…')).toBe(true);
    expect(fitted.width).toBeLessThanOrEqual(width);
    // One more character and the ellipsis would not fit.
    expect(proportional(text.slice(0, fitted.text.length) + '…', fitted.size)).toBeGreaterThan(width);
    expect(longest).toBeLessThan(4 * fitted.text.length);
  });
});

// Word-by-word greedy filling exactly as the rules state it, to check the
// run-guessing line filler against.
function referenceWrap(text: string, width: number, size: number, m: Measure): string[] {
  const out: string[] = [];
  for (const paragraph of text.split('\n')) {
    let line = '';
    for (let word of paragraph.split(/\s+/).filter(Boolean)) {
      while (Array.from(word).length > 1 && m(word, size) > width) {
        const chars = Array.from(word);
        let k = chars.length - 1;
        while (k > 1 && m(chars.slice(0, k).join('') + '-', size) > width) k--;
        if (line) out.push(line);
        out.push(chars.slice(0, k).join('') + '-');
        line = '';
        word = chars.slice(k).join('');
      }
      const candidate = line ? line + ' ' + word : word;
      if (m(candidate, size) <= width) line = candidate;
      else {
        if (line) out.push(line);
        line = word;
      }
    }
    out.push(line);
  }
  return out;
}

// Proportional widths with a little kerning, like a real font: narrow and wide
// letters, and "av"/"Te" pairs set tighter.
const proportional: Measure = (text, size) => {
  let w = 0;
  for (const ch of text) {
    w += /[iljt.,: ]/.test(ch) ? 0.3 : /[mwMW]/.test(ch) ? 0.9 : /[A-ZČŘŠŽ]/.test(ch) ? 0.7 : 0.55;
  }
  const kerned = (text.match(/av|Te/g) ?? []).length;
  return (w - kerned * 0.04) * size;
};

function random(seed: number): () => number {
  return () => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

describe('wrapText agrees with word-by-word filling', () => {
  const vocabulary = [
    'a', 'je', 'jíl', 'Navážka', 'hlinitopísčitá,', 'tmavě', 'hnědá', 's', 'úlomky', 'cihel', 'Te', 'avalanche',
    'CaCO₃', 'pukliny', 'limonitickými', 'povlaky', 'odklon', '30–40°.', 'mmmmmmmmmmmmmmmmmmmm', 'iiiiiiiiii',
    'nejneobhospodařovávatelnějšími', 'W', '𝔸𝔹𝔺',
  ];
  const separators = [' ', ' ', ' ', '  ', '\t', '\u00a0', '\n', '\n\n', ' \n '];
  const next = random(20261012);
  const cases: [string, number, number][] = [];
  for (let i = 0; i < 400; i++) {
    const n = Math.floor(next() * 40);
    let text = next() < 0.1 ? ' ' : '';
    for (let k = 0; k < n; k++) {
      text += vocabulary[Math.floor(next() * vocabulary.length)];
      if (k < n - 1 || next() < 0.1) text += separators[Math.floor(next() * separators.length)];
    }
    cases.push([text, [0.2, 1, 3, 8, 15, 30, 60, 120][i % 8] * (0.5 + next()), [1, 2.3, 2.5, 3.5][i % 4]]);
  }

  it('on 400 generated texts and widths', () => {
    for (const [text, width, size] of cases) {
      expect(wrapText(text, width, size, proportional), JSON.stringify({ text, width, size })).toEqual(
        referenceWrap(text, width, size, proportional),
      );
    }
  });

  it('heading and interval lines are the head of the full wrap', () => {
    for (const [text, width, size] of cases.slice(0, 100)) {
      const all = wrapText(text, width - 1, size * 0.92, proportional);
      expect(headingLines(text, { w: width }, size, proportional)).toEqual(all.slice(0, 4));
      const fitted = fitIntervalText(text, { x: 0, w: width }, 0, 10, size, proportional).map((l) => l.text);
      const room = Math.max(0, Math.floor((10 - 0.4) / (size * 1.2) + 1e-9));
      expect(fitted).toEqual(wrapText(text, width - 1.2, size, proportional).slice(0, room));
    }
  });
});

describe('ellipsize', () => {
  it.each([
    ['aaa bbb ccc', 'aaa bbb…'], // a last word of three characters goes with its blank
    ['abc defg', 'abc d…'], // otherwise the last three characters go
    ['abc', '…'],
    ['a', '…'],
    ['', '…'],
    ['abcd-', 'ab…'],
    ['x 𝔸𝔹𝔺𝔻', 'x 𝔸…'],
  ])('%j becomes %j', (line, result) => {
    expect(ellipsize(line)).toBe(result);
  });
});

describe('layoutTextBlocks', () => {
  // Column 11.6 mm wide: ten characters per line with the 0.8 mm insets.
  const X = 50;
  const W = 11.6;
  const SIZE = 2;
  const PITCH = 2.5;
  const SIX_WORDS = 'aaaa bbbb cccc dddd eeee ffff'; // three lines of ten

  const run = (blocks: TextBlockInput[], leaders: boolean, limit = 100): TextBlock[] =>
    layoutTextBlocks(blocks, X, W, SIZE, PITCH, limit, leaders, mono);

  it.each<[string, TextBlockInput, boolean, number, Partial<TextBlock>]>([
    [
      'leaders off: cut at the interval bottom with an ellipsis',
      { key: 'a', top: 0, bottom: 7, text: SIX_WORDS },
      false,
      100,
      { lines: ['aaaa bbbb', 'cccc d…'], clipped: true, overflows: false, leader: null },
    ],
    [
      'leaders off: a last short word goes whole',
      { key: 'a', top: 0, bottom: 4, text: 'aa bb ccc dddd' },
      false,
      100,
      { lines: ['aa bb…'], clipped: true },
    ],
    [
      'leaders off: a kept line of three characters becomes the ellipsis alone',
      { key: 'a', top: 0, bottom: 4, text: 'ab\ncd' },
      false,
      100,
      { lines: ['…'], clipped: true },
    ],
    [
      'no room for one line: nothing drawn, no ellipsis',
      { key: 'a', top: 0, bottom: 2.5, text: 'ab' },
      false,
      100,
      { lines: [], clipped: true, overflows: false },
    ],
    [
      'everything fits: nothing clipped',
      { key: 'a', top: 0, bottom: 10, text: SIX_WORDS },
      false,
      100,
      { lines: ['aaaa bbbb', 'cccc dddd', 'eeee ffff'], clipped: false, overflows: false },
    ],
    [
      'leaders on: the text runs past its interval down to the lower limit',
      { key: 'a', top: 0, bottom: 3, text: SIX_WORDS },
      true,
      100,
      { lines: ['aaaa bbbb', 'cccc dddd', 'eeee ffff'], clipped: false, overflows: true, y: 0.8 },
    ],
    [
      'leaders on: the lower limit cuts with an ellipsis',
      { key: 'a', top: 0, bottom: 3, text: SIX_WORDS },
      true,
      6.5,
      { lines: ['aaaa bbbb', 'cccc d…'], clipped: true, overflows: true },
    ],
    [
      'leaders off: the lower limit cuts before the interval bottom',
      { key: 'a', top: 0, bottom: 20, text: SIX_WORDS },
      false,
      4,
      { lines: ['aaaa b…'], clipped: true, overflows: false },
    ],
  ])('%s', (_name, block, leaders, limit, expected) => {
    const [b] = run([block], leaders, limit);
    expect(b).toMatchObject({ key: 'a', ...expected });
    if (expected.y === undefined) expect(close(b.y, block.top + 0.8)).toBe(true);
  });

  it('leaders on: a long text pushes the next one down, which gets a leader', () => {
    const [a, b] = run(
      [
        { key: 'a', top: 0, bottom: 3, text: SIX_WORDS },
        { key: 'b', top: 3, bottom: 30, text: 'x' },
      ],
      true,
    );
    expect(close(a.y, 0.8)).toBe(true);
    // a ends at 0.8 + 3 × 2.5 = 8.3; b starts 0.6 below.
    expect(close(b.y, 8.9)).toBe(true);
    expect(b.leader).not.toBeNull();
    const l = b.leader!;
    expect([l.x1, l.y1, l.x2].every((v, i) => close(v, [X, 3, X + 1.6][i]))).toBe(true);
    expect(close(l.y2, 8.9 + 2.5 * 0.55)).toBe(true);
    expect(a.leader).toBeNull();
    expect(b.overflows).toBe(false);
  });

  it('leaders on: an empty text still takes one line and pushes the next block', () => {
    const [a, b] = run(
      [
        { key: 'a', top: 0, bottom: 1, text: '' },
        { key: 'b', top: 1, bottom: 30, text: 'x' },
      ],
      true,
    );
    expect(a.lines).toEqual(['']);
    expect(close(b.y, 0.8 + 2.5 + 0.6)).toBe(true); // 2.9 below its top: more than 2.2
    expect(b.leader).not.toBeNull();
  });

  it('leaders on: a push of at most 2.2 mm gets no leader', () => {
    const [, b] = run(
      [
        { key: 'a', top: 0, bottom: 1, text: 'x' },
        { key: 'b', top: 2, bottom: 30, text: 'y' },
      ],
      true,
    );
    expect(close(b.y, 3.9)).toBe(true); // 1.9 below its top
    expect(b.leader).toBeNull();
  });

  it('leaders on: a pushed block with no line left gets no leader', () => {
    const [, b] = run(
      [
        { key: 'a', top: 0, bottom: 1, text: SIX_WORDS },
        { key: 'b', top: 1, bottom: 30, text: 'y' },
      ],
      true,
      9.5,
    );
    expect(b.lines).toEqual([]);
    expect(b.clipped).toBe(true);
    expect(b.leader).toBeNull();
  });

  it('leaders off: blocks are never pushed, each is cut at its own interval', () => {
    const [a, b] = run(
      [
        { key: 'a', top: 0, bottom: 3, text: SIX_WORDS },
        { key: 'b', top: 3, bottom: 30, text: 'x' },
      ],
      false,
    );
    expect(a.lines).toEqual(['aaaa b…']); // 2.2 mm of room holds one 2 mm line
    expect(close(b.y, 3.8)).toBe(true);
    expect(b.leader).toBeNull();
  });

  it('keeps the input order and keys', () => {
    const out = run(
      ['k1', 'k2', 'k3'].map((key, i) => ({ key, top: i * 10, bottom: i * 10 + 10, text: key })),
      true,
    );
    expect(out.map((b) => b.key)).toEqual(['k1', 'k2', 'k3']);
  });
});

describe('fitIntervalText', () => {
  const wide = { x: 10, w: 13.2 }; // twelve characters per line
  const narrow = { x: 10, w: 7.2 }; // six characters per line

  it.each<[string, string, { x: number; w: number }, number, number, { text: string; y: number }[]]>([
    // pitch 2.4 at size 2; the baseline lies 0.82 × 2 = 1.64 below a line's top
    ['one line centred', 'short', wide, 0, 10, [{ text: 'short', y: 3.8 + 1.64 }]],
    ['too short for a line', 'short', wide, 0, 2.79, []],
    ['just tall enough: never closer than 0.3 to the top', 'short', wide, 5, 7.8, [{ text: 'short', y: 5.3 + 1.64 }]],
    [
      'extra lines dropped without an ellipsis',
      'aaaaaa bbbbbb cccccc dddddd',
      narrow,
      0,
      5.4,
      [
        { text: 'aaaaaa', y: 0.3 + 1.64 },
        { text: 'bbbbbb', y: 0.3 + 2.4 + 1.64 },
      ],
    ],
    ['an inverted interval shows nothing', 'short', wide, 10, 5, []],
  ])('%s', (_name, text, column, y1, y2, expected) => {
    const lines = fitIntervalText(text, column, y1, y2, 2, mono);
    expect(lines.map((l) => l.text)).toEqual(expected.map((e) => e.text));
    lines.forEach((l, i) => {
      expect(close(l.x, column.x + column.w / 2)).toBe(true);
      expect(close(l.y, expected[i].y), `line ${i}: ${l.y}`).toBe(true);
    });
  });

  it('two lines in a tall interval are centred as a pair', () => {
    const lines = fitIntervalText('aaaaaa bbbbbb', { x: 0, w: 7.2 }, 0, 10, 2, mono);
    // h = 4.8, top = (10 − 4.8) / 2 = 2.6
    expect(lines.map((l) => Math.round(l.y * 100) / 100)).toEqual([4.24, 6.64]);
  });
});

describe('headingLines', () => {
  it('wraps at 0.92 of the font size in the column width less 1 mm', () => {
    // 12.6 mm column: 11.6 mm of room; at 2.5 × 0.92 = 2.3 mm per character five fit (at 2.5 only four).
    expect(headingLines('abcde fghij', { w: 12.6 }, 2.5, bySize)).toEqual(['abcde', 'fghij']);
  });

  it('keeps the first four lines of a longer title, without an ellipsis', () => {
    expect(headingLines('aa bb cc dd ee', { w: 3 }, 2.5, mono)).toEqual(['aa', 'bb', 'cc', 'dd']);
  });

  it('measures the title in bold, as it is drawn', () => {
    // Bold letters are a fifth wider: "Water" fits 12 mm at regular width but not in bold.
    const faces: Measure = (text, size, face) => Array.from(text).length * size * (face === 'bold' ? 1.2 : 1);
    expect(headingLines('Water', { w: 13 }, 2.5, faces)).toEqual(['Wat-', 'er']);
    expect(headingLines('Water', { w: 13 }, 2.5, (t, s) => faces(t, s))).toEqual(['Water']);
  });
});

describe('fitLine', () => {
  // One font size per character: a text of n characters at size s is n × s wide.
  it.each<[string, string, number, { text: string; size: number }]>([
    ['a text that fits keeps its size', 'abcd', 10, { text: 'abcd', size: 2.5 }],
    ['a text that fits exactly keeps its size', 'abcd', 10, { text: 'abcd', size: 2.5 }],
    ['a text a little too wide is drawn smaller', 'abcde', 10, { text: 'abcde', size: 2 }],
    ['down to exactly 70 % of its size', 'abcdefgh', 14, { text: 'abcdefgh', size: 1.75 }],
    ['below that it is cut with "…" at 70 %', 'abcdefghij', 7, { text: 'abc…', size: 1.75 }],
    ['blanks before the "…" are dropped', 'ab cdefghij', 7, { text: 'ab…', size: 1.75 }],
    ['only "…" when no character fits with it', 'abcdefghij', 2, { text: '…', size: 1.75 }],
    ['nothing when not even "…" fits', 'abcdefghij', 1, { text: '', size: 1.75 }],
    ['nothing to cut in a room of no width', 'abc', 0, { text: '', size: 1.75 }],
  ])('%s', (_name, text, width, fitted) => {
    const result = fitLine(text, width, 2.5, bySize);
    expect(result.text).toBe(fitted.text);
    expect(result.size).toBeCloseTo(fitted.size, 3);
    expect(bySize(result.text, result.size)).toBeLessThanOrEqual(width + 1e-9);
  });

  it('never cuts a character outside the basic plane in half', () => {
    expect(fitLine('𝔸𝔹𝔺𝔻𝔼𝔽', 4 * 1.75, 2.5, bySize).text).toBe('𝔸𝔹𝔺…');
  });

  it('steps down again when the width does not shrink in proportion with the size', () => {
    // A fixed 2 mm on top of the characters: the first guess in proportion is still too wide.
    const padded: Measure = (text, size) => Array.from(text).length * size + 2;
    const result = fitLine('abcdefghij', 19, 2, padded);
    expect(result.text).toBe('abcdefghij');
    expect(result.size).toBeGreaterThan(1.69);
    expect(padded(result.text, result.size)).toBeLessThanOrEqual(19);
  });
});

describe('fitNumber', () => {
  // One font size per character, as for fitLine.
  it.each<[string, string, number, number]>([
    ['a number that fits keeps its size', '1,25', 10, 2.5],
    ['a number a little too wide is drawn smaller', '12,50', 10, 2],
    ['far below 70 % where its room needs it, every digit kept', '-12345,68', 9, 1],
    ['in a room of no width it is drawn at the smallest size, whole', '-1,00', 0, 0.001],
  ])('%s', (_name, text, width, size) => {
    const result = fitNumber(text, width, 2.5, bySize);
    expect(result.text).toBe(text);
    expect(result.size).toBeCloseTo(size, 3);
    if (width > 0) expect(bySize(result.text, result.size)).toBeLessThanOrEqual(width + 1e-9);
  });

  it('steps down again when the width does not shrink in proportion with the size', () => {
    const padded: Measure = (text, size) => Array.from(text).length * size + 2;
    const result = fitNumber('-12345,68', 8, 2.5, padded);
    expect(result.text).toBe('-12345,68');
    expect(padded(result.text, result.size)).toBeLessThanOrEqual(8);
    expect(result.size).toBeGreaterThan(0.6);
  });
});

describe('spreadLabels', () => {
  const label = (top: number, height = 2, left?: number, right?: number): LabelBox => ({ top, height, left, right });
  const overlapping = (boxes: LabelBox[], tops: number[]) =>
    boxes.some((a, i) => boxes.some((b, j) => {
      if (j <= i) return false;
      const acrossAB = a.left === undefined || b.left === undefined || Math.min(a.right!, b.right!) > Math.max(a.left, b.left!);
      return acrossAB && Math.min(tops[i] + a.height, tops[j] + b.height) - Math.max(tops[i], tops[j]) > 1e-9;
    }));

  it.each<[string, LabelBox[], number, number[]]>([
    ['labels apart keep their places', [label(10), label(13), label(20)], 100, [10, 13, 20]],
    ['labels a gap apart keep their places', [label(10), label(12.3)], 100, [10, 12.3]],
    ['labels just touching are set a gap apart', [label(10), label(12)], 100, [10, 12.3]],
    ['four labels at one depth stack below the first, in input order', [label(10), label(10), label(10), label(10)], 100, [10, 12.3, 14.6, 16.9]],
    ['a label pushed into the next pushes it on', [label(10), label(10.5), label(12.5)], 100, [10, 12.3, 14.6]],
    ['labels in any input order stack in depth order', [label(11), label(10)], 100, [12.3, 10]],
    ['a stack past the bottom moves back up', [label(95), label(95), label(95)], 99, [92.4, 94.7, 97]],
    ['labels at different places across the column do not push each other', [label(10, 2, 0, 5), label(10, 2, 6, 9)], 100, [10, 10]],
    ['labels sharing some width do', [label(10, 2, 0, 5), label(10, 2, 4, 9)], 100, [10, 12.3]],
  ])('%s', (_name, boxes, bottom, tops) => {
    const result = spreadLabels(boxes, bottom);
    result.forEach((t, i) => expect(t).toBeCloseTo(tops[i], 6));
    expect(overlapping(boxes, result)).toBe(false);
  });

  it('separates a crowded column of random labels and keeps them above the bottom', () => {
    let seed = 7;
    const next = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    const boxes = Array.from({ length: 40 }, () => label(next() * 150, 1 + next() * 2, undefined, undefined));
    const tops = spreadLabels(boxes, 160);
    expect(overlapping(boxes, tops)).toBe(false);
    tops.forEach((t, i) => expect(t + boxes[i].height).toBeLessThanOrEqual(160 + 1e-9));
  });
});

describe('symbolPlaces', () => {
  // Symbols 3 mm wide reaching 2.6 mm above their tips, in a column centred on 5.
  it.each<[string, number[], number, number, [number, number][]]>([
    ['symbols apart keep the centre and their depth', [10, 20], 10, 0, [[5, 10], [5, 20]]],
    ['two at one depth stand side by side', [10, 10], 10, 0, [[3.3, 10], [6.7, 10]]],
    ['symbols closer than their height stand side by side at their depths', [10, 11, 12.5], 20, 0, [[1.6, 10], [5, 11], [8.4, 12.5]]],
    ['a narrow column puts the rest in a row above', [10, 10, 10, 10], 7, 0, [[3.3, 10], [6.7, 10], [3.3, 7], [6.7, 7]]],
    ['a column too narrow for two stacks them', [10, 10], 3, 0, [[5, 10], [5, 7]]],
    // A tip marks its depth: never below it.
    ['rows that would leave the top stand closer in one row at their depths', [3, 3, 3], 7, 0.2, [[3, 3], [5, 3], [7, 3]]],
    ['four at the very top, in a narrow column, overlap sideways', [0, 0, 0, 0], 4.4, 0, [[4.3, 0], [4.767, 0], [5.233, 0], [5.7, 0]]],
    ['a symbol at the very top keeps its depth', [0.1], 7, 0, [[5, 0.1]]],
  ])('%s', (_name, ys, room, top, places) => {
    const result = symbolPlaces(ys, 5, 3, 2.6, room, top);
    result.forEach((p, i) => {
      expect(p.x).toBeCloseTo(places[i][0], 3);
      expect(p.y).toBeCloseTo(places[i][1], 6);
    });
  });
});

describe('thinLabels', () => {
  // Labels 2 mm tall, 0.3 mm apart when stacked, moving at most 2.3 mm from their places.
  it.each<[string, number[], number, (number | null)[]]>([
    ['labels apart keep their places', [10, 20], 100, [10, 20]],
    ['two close labels stack', [10, 10.5], 100, [10, 12.3]],
    ['a dense run keeps its first and its last', [10, 10.1, 10.2, 10.3, 10.4], 100, [10, null, null, null, 12.3]],
    ['nothing below the limit: labels left without room are left out', [10, 10.1, 10.2], 12.5, [10, null, null]],
    ['a label at the limit moves up, within its reach', [10, 20], 21.5, [10, 19.5]],
    ['a label above the top moves down into the body', [-1], 100, [0]],
  ])('%s', (_name, tops, maxBottom, expected) => {
    const result = thinLabels(tops.map((top) => ({ top, height: 2 })), 0, maxBottom, 2.3);
    expect(result.map((t) => (t === null ? null : Math.round(t * 1000) / 1000))).toEqual(expected);
  });
});
