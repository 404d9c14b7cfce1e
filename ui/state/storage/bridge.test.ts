// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import startScript from '../../public/start-load.js?raw';
import { hasBridge, invoke, LineCutter, takeStartLoad } from './bridge';

// index.html's first script, as the page runs it before the bundle.
const runStartScript = () => new Function(startScript)();

type Post = (message: string) => Promise<string>;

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
  beforeAll(runStartScript);

  it('reports no bridge in a plain browser and refuses calls', async () => {
    expect(hasBridge()).toBe(false);
    await expect(invoke('db_info')).rejects.toThrow('db_info');
  });

  it.each([
    ['an object', '{"path":"/tmp/stralo.db","sites":3}', { path: '/tmp/stralo.db', sites: 3 }],
    ['null', 'null', null],
    ['a text that is itself JSON', '"{\\"a\\":1}"', '{"a":1}'],
    ['a list of sites', '[{"id":"s","boreholes":[{"id":"b","layers":[{"to":2.0}]}]}]', [{ id: 's', boreholes: [{ id: 'b', layers: [{ to: 2 }] }] }]],
  ])('resolves with the value of the JSON text the host answers: %s', async (_kind, answer, value) => {
    installHandler(async () => answer);
    await expect(invoke('db_get_setting', { key: 'options' })).resolves.toEqual(value);
  });

  it('fetches a long answer from the path the reply names, once, and parses it', async () => {
    // Long enough to be inflated slice by slice, with letters of two and
    // three bytes wherever a slice ends.
    const sites = Array.from({ length: 4000 }, (_, i) => ({ id: `s${i * 7919}`, name: `Průzkum „Bečva“ ${i}`, boreholes: [] }));
    const fetched: string[] = [];
    vi.stubGlobal('fetch', async (path: string) => {
      fetched.push(path);
      return new Response(new Response(JSON.stringify(sites)).body!.pipeThrough(new CompressionStream('gzip')));
    });
    try {
      installHandler(async () => '@/.answer/7');
      await expect(invoke('db_load_all')).resolves.toEqual(sites);
      expect(fetched).toEqual(['/.answer/7']);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  describe('the load asked for as the page opened', () => {
    const packed = (text: string, status = 200) =>
      status === 200 ? new Response(new Response(text).body!.pipeThrough(new CompressionStream('gzip'))) : new Response(text, { status });
    const page = globalThis as { straloStartLoad?: Promise<string> };
    afterEach(() => {
      delete page.straloStartLoad;
      vi.unstubAllGlobals();
    });

    /** Runs the start script in the desktop window, with the host answering the start load so. */
    function openPage(answer: () => Response): string[] {
      const fetched: string[] = [];
      vi.stubGlobal('fetch', async (path: string) => {
        fetched.push(path);
        return answer();
      });
      installHandler(async () => 'null');
      runStartScript();
      return fetched;
    }

    it('is asked for as the page opens, resolves with the sites, and is handed out once', async () => {
      const sites = [{ id: 's', name: 'Průzkum „Bečva“', boreholes: [] }];
      const fetched = openPage(() => packed(JSON.stringify(sites)));
      expect(fetched).toEqual(['/.answer/start']);
      await expect(takeStartLoad()).resolves.toEqual(sites);
      expect(takeStartLoad()).toBeNull();
    });

    it('is none in a plain browser', () => {
      const fetched: string[] = [];
      vi.stubGlobal('fetch', async (path: string) => fetched.push(path));
      runStartScript();
      expect(fetched).toEqual([]);
      expect(takeStartLoad()).toBeNull();
    });

    it.each([
      ['a failed command', () => packed('database disk image is malformed', 500), 'database disk image is malformed'],
      ['a missing answer', () => packed('Not found', 404), 'could not be read'],
    ])('rejects with the host text for %s', async (_kind, answer, text) => {
      openPage(answer);
      await expect(takeStartLoad()).rejects.toThrow(text);
    });
  });

  it('sends {cmd, args} as text', async () => {
    const sent = installHandler(async () => 'null');
    expect(hasBridge()).toBe(true);
    await invoke('db_get_setting', { key: 'options' });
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

describe('cutting text that comes in pieces into lines', () => {
  it.each([
    [[], []],
    [[''], []],
    [['abc'], ['abc']],
    [['a\nb', '\nc'], ['a', 'b', 'c']],
    [['ab', 'c\n', 'd'], ['abc', 'd']],
    [['a', '', 'b\n\nc'], ['ab', '', 'c']],
    [['\n'], ['', '']],
  ])('%j gives %j', (pieces, lines) => {
    const cutter = new LineCutter();
    for (const piece of pieces) cutter.take(piece);
    expect(cutter.end()).toEqual(lines);
  });
});
