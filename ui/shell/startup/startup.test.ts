import { afterEach, describe, expect, it, vi } from 'vitest';
import { INTERFACE_FACES, loadInterfaceFonts, startedOrAfter } from './startup';

afterEach(() => {
  vi.useRealTimers();
});

describe('when the frame comes up', () => {
  it.each([
    ['the load ends first', (end: () => void) => end(), 200, true],
    ['the load fails first', (_end: () => void, fail: () => void) => fail(), 200, true],
    ['a second passes first', () => {}, 1000, true],
    ['neither yet', () => {}, 999, false],
  ])('%s', async (_what, act, elapse, settled) => {
    vi.useFakeTimers();
    let end = () => {};
    let fail = () => {};
    const started = new Promise<void>((resolve, reject) => {
      end = resolve;
      fail = () => reject(new Error('no'));
    });
    started.catch(() => {});
    let up = false;
    void startedOrAfter(started).then(() => (up = true));
    act(end, fail);
    await vi.advanceTimersByTimeAsync(elapse);
    expect(up).toBe(settled);
  });
});

describe('the interface fonts', () => {
  it('asks for every face with Czech text and the symbols, and settles also when one fails', async () => {
    const asked: [string, string][] = [];
    const fonts = {
      load: (face: string, text?: string) => {
        asked.push([face, text ?? '']);
        return face.startsWith('500') ? Promise.reject(new Error('no')) : Promise.resolve([]);
      },
    };
    await expect(loadInterfaceFonts(fonts)).resolves.toBeUndefined();
    expect(asked.map(([face]) => face)).toEqual([...INTERFACE_FACES]);
    for (const [, text] of asked) expect(text).toMatch(/ř.*ů.*⚠.*＋/);
  });

  it('settles at once where there is no font set', async () => {
    await expect(loadInterfaceFonts(undefined)).resolves.toBeUndefined();
  });
});
