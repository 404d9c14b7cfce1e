import { describe, expect, it } from 'vitest';
import { printAfterSave } from './output';

describe('printing', () => {
  it('before the store is ready neither saves nor prints', async () => {
    const log: string[] = [];
    await printAfterSave({ ready: false, flush: async () => void log.push('flush') }, () => log.push('print'));
    expect(log).toEqual([]);
  });

  it('waits for the save pass, then prints', async () => {
    const log: string[] = [];
    let release!: () => void;
    const held = new Promise<void>((r) => (release = r));
    const done = printAfterSave(
      {
        ready: true,
        flush: async () => {
          log.push('flush');
          await held;
          log.push('saved');
        },
      },
      () => log.push('print'),
    );
    await Promise.resolve();
    expect(log).toEqual(['flush']);
    release();
    await done;
    expect(log).toEqual(['flush', 'saved', 'print']);
  });
});
