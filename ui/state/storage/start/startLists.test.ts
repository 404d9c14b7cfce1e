import { describe, expect, it } from 'vitest';
import { newBorehole, newLayer, newRemark, newSample, newSite, newWaterLevel, type Borehole, type Site } from '../../../records/records';
import { linesOf, twoPartAnswer } from '../fakeStorage';
import { ListsNotLoaded, PendingLists } from './startLists';

/**
 * Two sites: "Alfa" with A-1 (a layer, a sample, a water level, a remark) and
 * A-2 (nothing), "Beta" with B-1 (two layers) and B-2 (a water level). The
 * first site's boreholes come whole.
 */
function sites(): Site[] {
  const a1 = newBorehole('A-1');
  a1.layers.push({ ...newLayer(null), to: 2.5, description: 'jíl „tuhý“\nšedý' });
  a1.samples.push({ ...newSample(null), from: 1, to: 3.25 });
  a1.water.push({ ...newWaterLevel(a1), depth: 4 });
  a1.remarks.push({ ...newRemark(), depth: 1, text: 'ověřit' });
  const b1 = newBorehole('B-1');
  b1.layers.push({ ...newLayer(null), to: 1 }, { ...newLayer(null), to: 6.5 });
  const alfa = newSite('Alfa');
  alfa.boreholes = [a1, newBorehole('A-2')];
  const b2 = newBorehole('B-2');
  b2.water.push({ ...newWaterLevel(b2), depth: -1.5 });
  const beta = newSite('Beta');
  beta.boreholes = [b1, b2];
  return [alfa, beta];
}

const boreholes = (list: readonly Site[]): Borehole[] => list.flatMap((s) => s.boreholes);

function twoParts(text: (lists: string) => Promise<string>, whole: () => Promise<Site[]> = () => Promise.reject(new Error('no whole load'))) {
  const original = sites();
  const answer = twoPartAnswer(original);
  const pending = new PendingLists(answer.heads, () => text(answer.lists).then(linesOf), whole);
  return { original, pending };
}

describe('a start-up load in two parts', () => {
  it('gives each borehole its depth and refuses to read its lists before they have come', () => {
    const { original, pending } = twoParts((lists) => Promise.resolve(lists));
    const heads = boreholes(pending.sites);
    expect(heads.map((b) => b.name)).toEqual(boreholes(original).map((b) => b.name));
    expect(heads.map((b) => pending.isPending(b))).toEqual([false, false, true, true]);
    expect(heads.map((b) => pending.depthOf(b))).toEqual([undefined, undefined, 6.5, -1.5]);
    // The first site's are whole from the start.
    expect(JSON.stringify(heads[0])).toBe(JSON.stringify(boreholes(original)[0]));
    expect(pending.arrived).toBe(false);
    expect(() => heads[2].layers).toThrow(ListsNotLoaded);
    expect(() => JSON.stringify(heads[3])).toThrow(ListsNotLoaded);
    expect(() => heads[3].samples.push(newSample(null))).toThrow(ListsNotLoaded);
  });

  it.each([
    ['from the second part', (lists: string) => lists, false],
    ['from a whole load when the second part fails', (): string => { throw new Error('stale'); }, true],
    ['from a whole load when the second part counts other boreholes', (lists: string) => lists.split('\n').slice(1).join('\n'), true],
  ])('reads every borehole exactly as a whole load holds it, %s', async (_, text, wholeAsked) => {
    const original = sites();
    const answer = twoPartAnswer(original);
    let asked = false;
    const pending = new PendingLists(
      answer.heads,
      async () => linesOf(text(answer.lists)),
      async () => {
        asked = true;
        return JSON.parse(JSON.stringify(original)) as Site[];
      },
    );
    await pending.come();
    expect([pending.arrived, asked]).toEqual([true, wholeAsked]);
    const got = boreholes(pending.sites);
    // Asked for, one is read at once; the others as the idle reading goes on.
    expect(got[2].layers.map((l) => l.to)).toEqual([1, 6.5]);
    expect([pending.isPending(got[2]), pending.depthOf(got[2])]).toEqual([false, undefined]);
    expect(pending.readSome(() => false)).toBe(false);
    expect(pending.isPending(got[3])).toBe(true);
    expect(pending.readSome(() => true)).toBe(true);
    expect(pending.arrived).toBe(true);
    // Same fields in the same order, so every text made from them is the same.
    const expected = boreholes(original);
    got.forEach((b, i) => expect(JSON.stringify(b)).toBe(JSON.stringify(expected[i])));
  });

  it('refuses a line that belongs to another borehole', async () => {
    const { pending } = twoParts((lists) => Promise.resolve(lists.split('\n').reverse().join('\n')));
    await pending.come();
    expect(() => boreholes(pending.sites)[2].layers).toThrow(/came as those of/);
  });

  it('gives a borehole that the whole load no longer has no records', async () => {
    const { pending } = twoParts(
      () => Promise.reject(new Error('stale')),
      () => Promise.resolve(sites()),
    );
    await pending.come();
    const b1 = boreholes(pending.sites)[2];
    expect([b1.layers, b1.samples, b1.water]).toEqual([[], [], []]);
  });

  it('fails when neither part can be had', async () => {
    const { pending } = twoParts(() => Promise.reject(new Error('stale')));
    await expect(pending.come()).rejects.toThrow('no whole load');
    expect(pending.arrived).toBe(false);
  });
});
