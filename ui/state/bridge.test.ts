// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { hasBridge, invoke } from './bridge';

type Post = (message: string) => Promise<unknown>;

function installHandler(post: Post): string[] {
  const sent: string[] = [];
  (window as unknown as { webkit?: unknown }).webkit = {
    messageHandlers: {
      stralo: {
        postMessage: (message: string) => {
          sent.push(message);
          return post(message);
        },
      },
    },
  };
  return sent;
}

afterEach(() => {
  delete (window as unknown as { webkit?: unknown }).webkit;
});

describe('bridge', () => {
  it('reports no bridge in a plain browser and refuses calls', async () => {
    expect(hasBridge()).toBe(false);
    await expect(invoke('db_info')).rejects.toThrow('db_info');
  });

  it('sends {cmd, args} as text and resolves with the answer', async () => {
    const sent = installHandler(async () => ({ path: '/tmp/stralo.db' }));
    expect(hasBridge()).toBe(true);
    await expect(invoke('db_get_setting', { key: 'options' })).resolves.toEqual({ path: '/tmp/stralo.db' });
    await invoke('db_info');
    expect(sent.map((s) => JSON.parse(s))).toEqual([
      { cmd: 'db_get_setting', args: { key: 'options' } },
      { cmd: 'db_info', args: {} },
    ]);
  });

  it.each([
    ['an Error', () => Promise.reject(new Error('UNIQUE constraint failed')), 'UNIQUE constraint failed'],
    ['a bare text', () => Promise.reject('forbidden path: /etc/passwd'), 'forbidden path: /etc/passwd'],
  ])('rejects with the host text when the host answers %s', async (_kind, post, text) => {
    installHandler(post as Post);
    const failure = await invoke('fs_read_text', { path: '/etc/passwd' }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(text);
  });
});
