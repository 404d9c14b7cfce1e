// The page's side of the desktop program's command bridge. The host listens
// on one script message handler, "stralo"; posting the text of {cmd, args}
// returns a promise that resolves with the JSON text of the command's answer,
// which is parsed here, once, or rejects with an Error whose message is the
// host's error text. In a plain browser there is no such handler and the
// interface uses its browser storage.
import { wellFormedJson } from '../../records/wellFormed';

interface MessageHandler {
  postMessage(message: string): Promise<string>;
}

function handler(): MessageHandler | undefined {
  if (typeof window === 'undefined') return undefined;
  const webkit = (window as unknown as { webkit?: { messageHandlers?: Record<string, MessageHandler | undefined> } })
    .webkit;
  return webkit?.messageHandlers?.stralo;
}

/** True inside the desktop program's window. */
export function hasBridge(): boolean {
  return handler() !== undefined;
}

/** What index.html's first script (public/start-load.js) leaves on the page. */
interface StartScript {
  /** Reads a long answer of the host (packed) or its error text. */
  straloAnswerText?: (response: Response, path: string) => Promise<string>;
  /** The same, handing on each piece of the text as it is inflated. */
  straloAnswerPieces?: (response: Response, path: string, take: (piece: string) => void) => Promise<void>;
  /** The text of the start-up load, asked for as the page opened. */
  straloStartLoad?: Promise<string>;
}

function answerText(response: Response, path: string): Promise<string> {
  const read = (globalThis as StartScript).straloAnswerText;
  if (!read) throw new Error('the page was opened without its start script');
  return read(response, path);
}

async function fetchAnswer(path: string): Promise<string> {
  return answerText(await fetch(path, { cache: 'no-store' }), path);
}

/**
 * The text of the start-up load that index.html's first script asked the
 * host for before the interface's scripts had loaded (the answer of
 * db_load_all, or the first part of a load in two parts), parsed, or null when it asked for none or it was taken
 * already: it is handed out once.
 */
export function takeStartLoad<T = unknown>(): Promise<T> | null {
  const page = globalThis as StartScript;
  const asked = page.straloStartLoad;
  if (!asked) return null;
  delete page.straloStartLoad;
  return asked.then((text) => JSON.parse(wellFormedJson(text)) as T);
}

/**
 * The lines of the second part of a start-up load in two parts: each
 * borehole's lists, a line each (see startLists), cut as the text is
 * inflated, so no step holds the page for the whole text. Fails when the
 * host has none to give, for instance because the file changed after the
 * first part.
 */
export async function fetchStartLists(): Promise<string[]> {
  const path = '/.answer/start-lists';
  const read = (globalThis as StartScript).straloAnswerPieces;
  if (!read) throw new Error('the page was opened without its start script');
  const lines = new LineCutter();
  await read(await fetch(path, { cache: 'no-store' }), path, (piece) => lines.take(piece));
  return lines.end();
}

/** Cuts text that comes in pieces into its lines ("\n" between them; none in the empty text). */
export class LineCutter {
  private readonly lines: string[] = [];
  private rest = '';
  private any = false;

  take(piece: string): void {
    if (piece === '') return;
    this.any = true;
    let from = 0;
    for (let end = piece.indexOf('\n'); end >= 0; end = piece.indexOf('\n', from)) {
      this.lines.push(this.rest + piece.slice(from, end));
      this.rest = '';
      from = end + 1;
    }
    this.rest += piece.slice(from);
  }

  end(): string[] {
    if (this.any) this.lines.push(this.rest);
    this.rest = '';
    return this.lines;
  }
}

/**
 * Calls a host command and gives its reply as it came: the JSON text of a
 * short answer, or "@" and the path under which a long one waits (packed),
 * for whoever is to read it.
 */
export async function invokeReply(cmd: string, args: Record<string, unknown> = {}): Promise<string> {
  const h = handler();
  if (!h) throw new Error(`command ${cmd} is not available outside the desktop program`);
  try {
    // Text reaches the store well-formed; this keeps one odd string that
    // slipped past from making the host refuse the whole message.
    return await h.postMessage(wellFormedJson(JSON.stringify({ cmd, args })));
  } catch (e) {
    // The host rejects with an Error; keep its text as the message whatever
    // shape the rejection takes.
    throw e instanceof Error ? e : new Error(String(e));
  }
}

/**
 * Appends a part to a file the host writes in parts (fs_write_append), the
 * part as plain text after a first line that names the command and the
 * handle, not inside the JSON of {cmd, args}: the page makes no escaped copy
 * of a long part, and the host does not parse it. The text must be
 * well-formed (see wellFormed). Resolves once the host has written it.
 */
export async function appendToFile(handle: number, text: string): Promise<void> {
  const h = handler();
  if (!h) throw new Error('command fs_write_append is not available outside the desktop program');
  try {
    await h.postMessage(`fs_write_append ${handle}\n${text}`);
  } catch (e) {
    throw e instanceof Error ? e : new Error(String(e));
  }
}

/** Calls a host command with one object of named arguments. */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  let text = await invokeReply(cmd, args);
  // A long answer waits in the host under the path the reply names.
  if (text.startsWith('@')) text = await fetchAnswer(text.slice(1));
  // Answers are read as the store's text: well-formed whatever the file holds.
  return JSON.parse(wellFormedJson(text)) as T;
}
