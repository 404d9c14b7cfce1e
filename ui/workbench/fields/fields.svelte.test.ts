// @vitest-environment jsdom
import { fireEvent, screen } from '@testing-library/dom';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import DateField from './DateField.svelte';
import NumberField from './NumberField.svelte';
import { mountInBody, unmountAll } from '../../testing/mount';

afterEach(unmountAll);

function type(input: HTMLInputElement, text: string) {
  input.value = text;
  fireEvent.input(input);
  flushSync();
}

function focus(input: HTMLInputElement) {
  fireEvent.focus(input);
  flushSync();
}

function blur(input: HTMLInputElement) {
  fireEvent.blur(input);
  flushSync();
}

/** A number field bound to `owner.value`, as a form binds a record field. */
function boundNumber(initial: number | null) {
  const owner = $state({ value: initial });
  const onchange = vi.fn();
  mountInBody(NumberField, {
    get value() {
      return owner.value;
    },
    set value(v: number | null | undefined) {
      owner.value = v ?? null;
    },
    onchange,
    'aria-label': 'n',
  });
  return { owner, onchange, input: screen.getByLabelText('n') as HTMLInputElement };
}

describe('NumberField', () => {
  it('shows the value with a decimal comma and stores typed text at once', () => {
    const { owner, onchange, input } = boundNumber(2.5);
    expect(input.value).toBe('2,5');
    focus(input);
    type(input, '2.75');
    expect(owner.value).toBe(2.75);
    type(input, '2,75');
    expect(owner.value).toBe(2.75);
    expect(onchange).toHaveBeenLastCalledWith(2.75);
    blur(input);
    expect(input.value).toBe('2,75');
  });

  it('keeps the last valid value while the text is invalid and restores it on blur', () => {
    const { owner, onchange, input } = boundNumber(null);
    focus(input);
    const seen: (number | null)[] = [];
    for (const text of ['1', '1,', '1,5', '1,5,', '1,5,0']) {
      type(input, text);
      seen.push(owner.value);
    }
    expect(seen).toEqual([1, 1, 1.5, 1.5, 1.5]);
    expect(onchange).toHaveBeenCalledTimes(3);
    expect(input.classList.contains('invalid')).toBe(true);
    expect(input.value).toBe('1,5,0');
    blur(input);
    expect(input.value).toBe('1,5');
    expect(input.classList.contains('invalid')).toBe(false);
  });

  it('shows a value its owner refuses as invalid and writes nothing', () => {
    const owner = $state({ value: 5 as number | null });
    mountInBody(NumberField, {
      get value() {
        return owner.value;
      },
      set value(v: number | null | undefined) {
        owner.value = v ?? null;
      },
      allow: (v: number | null) => v === null || v < 1000,
      'aria-label': 'n',
    });
    const input = screen.getByLabelText('n') as HTMLInputElement;
    focus(input);
    type(input, '999');
    expect(owner.value).toBe(999);
    type(input, '9999');
    expect(owner.value).toBe(999);
    expect(input.classList.contains('invalid')).toBe(true);
    blur(input);
    expect(input.value).toBe('999');
    expect(input.classList.contains('invalid')).toBe(false);
  });

  it('stores null when emptied and normalises the typed form on blur', () => {
    const { owner, input } = boundNumber(3);
    focus(input);
    type(input, '');
    expect(owner.value).toBeNull();
    blur(input);
    expect(input.value).toBe('');
    focus(input);
    type(input, '1,50');
    blur(input);
    expect(owner.value).toBe(1.5);
    expect(input.value).toBe('1,5');
    focus(input);
    type(input, '1 234,5');
    expect(owner.value).toBe(1234.5);
  });

  it('follows outside changes only while it does not have focus', () => {
    const { owner, input } = boundNumber(1);
    owner.value = 4.25;
    flushSync();
    expect(input.value).toBe('4,25');
    focus(input);
    type(input, '7,');
    owner.value = 9;
    flushSync();
    expect(input.value).toBe('7,');
    blur(input);
    expect(input.value).toBe('9');
  });

  it('keeps a rejected result of an unbound owner until the owner changes its value', () => {
    // The owner filters: it only accepts numbers above 0 and ignores others.
    const owner = $state({ width: 12 });
    mountInBody(NumberField, {
      get value() {
        return owner.width;
      },
      onchange: (v: number | null) => {
        if (v !== null && v > 0) owner.width = v;
      },
      'aria-label': 'w',
    });
    const input = screen.getByLabelText('w') as HTMLInputElement;
    focus(input);
    type(input, '0');
    expect(owner.width).toBe(12);
    blur(input);
    expect(input.value).toBe('0');
    owner.width = 14;
    flushSync();
    expect(input.value).toBe('14');
  });

  it('passes disabled and the extra class to the input', () => {
    mountInBody(NumberField, { value: 1, disabled: true, class: 'narrow', 'aria-label': 'd' });
    const input = screen.getByLabelText('d') as HTMLInputElement;
    expect(input.disabled).toBe(true);
    expect(input.classList.contains('narrow')).toBe(true);
    expect(input.getAttribute('inputmode')).toBe('decimal');
    expect([input.type, input.size]).toEqual(['text', 7]);
  });
});

describe('DateField', () => {
  function boundDate(initial: string) {
    const owner = $state({ value: initial });
    mountInBody(DateField, {
      get value() {
        return owner.value;
      },
      set value(v: string | undefined) {
        owner.value = v ?? '';
      },
      'aria-label': 'd',
    });
    return { owner, input: screen.getByLabelText('d') as HTMLInputElement };
  }

  it('shows a stored date in Czech form with its hint', () => {
    const { input } = boundDate('2026-10-12');
    expect(input.value).toBe('12. 10. 2026');
    expect(input.placeholder).toBe('d. m. rrrr');
    expect(input.title).toBe('Datum ve tvaru 12. 10. 2026');
    expect([input.type, input.size]).toEqual(['text', 11]);
  });

  it.each([
    ['1.1.26', '2026-01-01', '1. 1. 2026'],
    ['2026-1-5', '2026-01-05', '5. 1. 2026'],
    ['29. 2. 2024', '2024-02-29', '29. 2. 2024'],
    ['', '', ''],
  ])('typing %j stores %j and shows %j after blur', (text, iso, shown) => {
    const { owner, input } = boundDate('2025-06-30');
    focus(input);
    type(input, text);
    expect(owner.value).toBe(iso);
    blur(input);
    expect(input.value).toBe(shown);
  });

  it.each(['31. 4. 2026', '29. 2. 2026', '5. 1. 2026.', '5. 1.'])(
    'refuses %j, shows it as invalid and restores the stored date on blur',
    (text) => {
      const { owner, input } = boundDate('2025-06-30');
      focus(input);
      type(input, text);
      expect(owner.value).toBe('2025-06-30');
      expect(input.classList.contains('invalid')).toBe(true);
      blur(input);
      expect(input.value).toBe('30. 6. 2025');
      expect(input.classList.contains('invalid')).toBe(false);
    },
  );
});

describe('a field follows its record', () => {
  // Two records and a pointer to the one on screen, as a form bound to the
  // current borehole or a layer detail bound to the selected layer has them.
  interface Case<V> {
    component: typeof NumberField | typeof DateField;
    values: [V, V];
    typed: string;
    stored: V;
    shownSecond: string;
    invalid: string;
  }
  const cases: [string, Case<number | null> | Case<string>][] = [
    ['NumberField', { component: NumberField, values: [213.45, 213.92], typed: '200,5', stored: 200.5, shownSecond: '213,92', invalid: '2x' }],
    ['NumberField with equal values', { component: NumberField, values: [null, null], typed: '7', stored: 7, shownSecond: '', invalid: '2x' }],
    ['DateField', { component: DateField, values: ['2026-10-12', '2026-10-14'], typed: '3. 10. 2026', stored: '2026-10-03', shownSecond: '14. 10. 2026', invalid: '31. 4.' }],
  ];

  function mountOn<V>(c: Case<V>) {
    const records = $state([{ value: c.values[0] }, { value: c.values[1] }]);
    const screenState = $state({ index: 0 });
    mountInBody(c.component as never, {
      get record() {
        return records[screenState.index];
      },
      get value() {
        return records[screenState.index].value;
      },
      set value(v: V) {
        records[screenState.index].value = v;
      },
      'aria-label': 'f',
    });
    const show = (i: number) => {
      screenState.index = i;
      flushSync();
    };
    return { records, show, input: screen.getByLabelText('f') as HTMLInputElement };
  }

  it.each(cases)('%s: a switch under focus shows the new record, and later typing edits only it', (_name, c) => {
    const { records, show, input } = mountOn<unknown>(c as Case<unknown>);
    focus(input);
    type(input, c.typed);
    expect(records[0].value).toBe(c.stored);
    show(1);
    expect(input.value).toBe(c.shownSecond);
    expect(input.classList.contains('invalid')).toBe(false);
    // The next keystroke works on what is shown: the second record's text.
    type(input, input.value.slice(0, -1));
    expect(records[0].value).toBe(c.stored);
    show(0);
    expect(input.value).toBe(c.typed);
  });

  it.each(cases)('%s: invalid text typed for one record is dropped by the switch', (_name, c) => {
    const { records, show, input } = mountOn<unknown>(c as Case<unknown>);
    focus(input);
    type(input, c.invalid);
    expect(input.classList.contains('invalid')).toBe(true);
    show(1);
    expect(input.value).toBe(c.shownSecond);
    expect(input.classList.contains('invalid')).toBe(false);
    expect(records.map((r) => r.value)).toEqual(c.values);
  });
});
