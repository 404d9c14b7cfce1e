// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const bridge = vi.hoisted(() => ({
  desktop: false,
  calls: [] as { cmd: string; args?: Record<string, unknown> }[],
  answers: {} as Record<string, unknown>,
}));

vi.mock('../storage/bridge', () => ({
  hasBridge: () => bridge.desktop,
  invoke: async (cmd: string, args?: Record<string, unknown>) => {
    bridge.calls.push({ cmd, args });
    const answer = bridge.answers[cmd];
    if (answer instanceof Error) throw answer;
    return answer ?? null;
  },
}));

import { isDesktop, openTextFile, safeFileName, saveTextFile } from './files';

beforeEach(() => {
  bridge.calls = [];
  bridge.answers = {};
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('safeFileName', () => {
  it.each([
    ['2026/041 A', '2026_041_A'],
    ['Monitoring skládky Kladno', 'Monitoring_skládky_Kladno'],
    ['', ''],
    ['J-1.zal_2', 'J-1.zal_2'],
    ['a  /\\:*?"<>|  b', 'a_b'],
    ['Ωμέγα 漢字 ٣', 'Ωμέγα_漢字_٣'],
    [' vrt ', '_vrt_'],
    ['a\u00a0b\u2013c', 'a_b_c'],
  ])('%j becomes %j', (input, expected) => {
    expect(safeFileName(input)).toBe(expected);
  });
});

describe('in the desktop window', () => {
  beforeEach(() => {
    bridge.desktop = true;
  });

  it('saves through the native save dialog and the shell file access', async () => {
    bridge.answers.dialog_save = '/home/geolog/export.stralo.json';
    expect(isDesktop()).toBe(true);
    expect(await saveTextFile('export.stralo.json', 'žluťoučký', 'json', 'Projekt Stralo')).toBe(true);
    expect(bridge.calls).toEqual([
      {
        cmd: 'dialog_save',
        args: { defaultName: 'export.stralo.json', filters: [{ name: 'Projekt Stralo', extensions: ['json'] }] },
      },
      { cmd: 'fs_write_text', args: { path: '/home/geolog/export.stralo.json', contents: 'žluťoučký' } },
    ]);
  });

  it('writes nothing when the save dialog is cancelled, and rejects when the write fails', async () => {
    expect(await saveTextFile('a.svg', '<svg/>', 'svg', 'Obrázek SVG')).toBe(false);
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['dialog_save']);

    bridge.answers.dialog_save = '/root/a.svg';
    bridge.answers.fs_write_text = new Error('path is outside the allowed scope');
    await expect(saveTextFile('a.svg', '<svg/>', 'svg', 'Obrázek SVG')).rejects.toThrow('outside the allowed scope');
  });

  it('opens through the native open dialog with the extension and json', async () => {
    bridge.answers.dialog_open = '/tmp/x.stralo.json';
    bridge.answers.fs_read_text = '{"sites":[]}';
    expect(await openTextFile('json', 'Projekt Stralo')).toBe('{"sites":[]}');
    expect(bridge.calls).toEqual([
      { cmd: 'dialog_open', args: { filters: [{ name: 'Projekt Stralo', extensions: ['json', 'json'] }] } },
      { cmd: 'fs_read_text', args: { path: '/tmp/x.stralo.json' } },
    ]);

    bridge.calls = [];
    bridge.answers.dialog_open = null;
    expect(await openTextFile('json', 'Projekt Stralo')).toBeNull();
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['dialog_open']);
  });
});

describe('in a browser', () => {
  beforeEach(() => {
    bridge.desktop = false;
  });

  it.each([
    ['svg', 'image/svg+xml'],
    ['json', 'application/json'],
  ])('offers a .%s file as a download of type %s and releases the address a second later', async (extension, type) => {
    vi.useFakeTimers();
    const blobs: Blob[] = [];
    const revoked: string[] = [];
    URL.createObjectURL = (b: Blob) => {
      blobs.push(b);
      return 'blob:stralo/1';
    };
    URL.revokeObjectURL = (u: string) => void revoked.push(u);
    const clicked: { href: string; download: string; attached: boolean }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push({ href: this.href, download: this.download, attached: this.isConnected });
    });

    expect(await saveTextFile(`J-1.${extension}`, 'Břidlice', extension, 'x')).toBe(true);
    expect(clicked).toEqual([{ href: 'blob:stralo/1', download: `J-1.${extension}`, attached: true }]);
    expect(blobs[0].type).toBe(type);
    const bytes = new Uint8Array(await blobs[0].arrayBuffer());
    expect([...bytes.slice(0, 3)]).not.toEqual([0xef, 0xbb, 0xbf]);
    expect(new TextDecoder().decode(bytes)).toBe('Břidlice');
    expect(document.querySelector('a')).toBeNull();

    vi.advanceTimersByTime(999);
    expect(revoked).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(revoked).toEqual(['blob:stralo/1']);
    expect(bridge.calls).toEqual([]);
  });

  it('opens a file picker for the extension and .json and returns the chosen file', async () => {
    const pickers: HTMLInputElement[] = [];
    vi.spyOn(HTMLInputElement.prototype, 'click').mockImplementation(function (this: HTMLInputElement) {
      pickers.push(this);
    });
    const chosen = openTextFile('svg', 'x');
    expect(pickers).toHaveLength(1);
    expect([pickers[0].type, pickers[0].accept]).toEqual(['file', '.svg,.json']);
    Object.defineProperty(pickers[0], 'files', { value: [new File(['{"a":1}'], 'a.json')] });
    pickers[0].dispatchEvent(new Event('change'));
    expect(await chosen).toBe('{"a":1}');

    const none = openTextFile('json', 'x');
    Object.defineProperty(pickers[1], 'files', { value: [] });
    pickers[1].dispatchEvent(new Event('change'));
    expect(await none).toBeNull();
  });
});
