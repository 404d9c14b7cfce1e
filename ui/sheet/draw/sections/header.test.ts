import { describe, expect, test } from 'vitest';
import type { Borehole } from '../../../records/records';
import { defaultOptions } from '../../options';
import type { OutputOptions } from '../../options';
import { approxTextWidth, layoutLog } from '../../geometry';
import { pageContext } from '../context';
import { drawHeader } from './header';
import type { Shape } from '../shapes';
import { fixtureJ1, fixtureSite } from '../../testing/fixtures';

type Field = Extract<Shape, { t: 'field' }>;
type Text = Extract<Shape, { t: 'text' }>;

function header(b: Borehole, o: OutputOptions = defaultOptions()) {
  const g = layoutLog(b, o, 0);
  const ctx = pageContext({
    borehole: b, site: fixtureSite([b]), o, g, page: g.pages[0], measure: approxTextWidth, legendItems: [],
    selectedLayerId: null, selectable: false, today: '2026-10-20',
  });
  const shapes = drawHeader(ctx);
  return {
    field: (key: string) => shapes.find((s) => s.k === `h:f:${key}`) as Field,
    text: (key: string) => shapes.find((s) => s.k === `h:${key}`) as Text,
  };
}

/** Right end of a drawn field: label, colon and blank at the field size, the value at its own. */
const fieldEnd = (f: Field) => f.x + approxTextWidth(`${f.label}: `, f.size) + approxTextWidth(f.value, f.valueSize ?? f.size);

describe('header values fit their field', () => {
  // A field is a third of 190 mm less 3 mm, 60.33 mm; "Účel vrtu: " takes 12.87 mm of it at 2.25 mm, leaving
  // room for 40 characters of the value at full size and 57 at 70 %.
  test.each([
    ['J-1 under the defaults: the purpose fits at full size', 'Inženýrskogeologický průzkum', 'Inženýrskogeologický průzkum', null],
    ['a purpose of 50 characters is drawn smaller', 'Inženýrskogeologický a hydrogeologický průzkum XYZ',
      'Inženýrskogeologický a hydrogeologický průzkum XYZ', 1.825],
    ['a purpose of 60 characters is cut with "…" at 70 % of the size',
      'Podrobný inženýrskogeologický a hydrogeologický průzkum lokal',
      'Podrobný inženýrskogeologický a hydrogeologický průzkum…', 1.575],
  ])('%s', (_name, purpose, drawn, valueSize) => {
    const b = fixtureJ1();
    b.purpose = purpose;
    const f = header(b).field('purpose');
    expect([f.value, f.valueSize]).toEqual([drawn, valueSize]);
    expect(fieldEnd(f)).toBeLessThanOrEqual(f.x + 190 / 3 - 3 + 1e-9);
    // The borehole keeps its whole text.
    expect(b.purpose).toBe(purpose);
  });

  test('every field of J-1 under the defaults keeps its size and its whole value', () => {
    const { field } = header(fixtureJ1());
    for (const key of ['project', 'client', 'locality', 'purpose', 'coordinates', 'elevation', 'dates', 'method']) {
      expect(field(key).valueSize, key).toBeNull();
      expect(field(key).value.endsWith('…'), key).toBe(false);
    }
  });

  test('a long company and title stay clear of the borehole name', () => {
    const o = defaultOptions();
    o.header.company = 'Geologická a geotechnická kancelář Zemvik, společnost s ručením omezeným, pobočka Praha';
    o.header.title = 'GEOLOGICKÁ DOKUMENTACE VRTU PRO PODROBNÝ INŽENÝRSKOGEOLOGICKÝ PRŮZKUM STAVENIŠTĚ';
    const b = fixtureJ1();
    b.name = 'J-1 (náhradní vrt za vrt J-1, který se zavalil)';
    const { text } = header(b, o);
    const name = text('name');
    const nameLeft = name.x - approxTextWidth(name.text, name.size);
    expect(nameLeft).toBeGreaterThanOrEqual(10 + 190 * 0.55 - 2 - 1e-9);
    expect(name.text.endsWith('…')).toBe(true);
    // The company fits when drawn smaller; the title is cut.
    const company = text('company');
    expect([company.text, company.size < 2.625, company.size >= 0.7 * 2.625]).toEqual([o.header.company, true, true]);
    expect(text('title').text.endsWith('…')).toBe(true);
    for (const key of ['company', 'title']) {
      const t = text(key);
      expect(t.x + approxTextWidth(t.text, t.size), key).toBeLessThanOrEqual(nameLeft - 4 + 1e-9);
    }
  });
});
