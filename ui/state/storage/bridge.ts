// The page's side of the desktop program's command bridge. The host listens
// on one script message handler, "stralo"; posting the text of {cmd, args}
// returns a promise that resolves with the JSON text of the command's answer,
// which is parsed here, once, or rejects with an Error whose message is the
// host's error text. In a plain browser there is no such handler and the
// interface uses its browser storage.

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

/** Bytes of a packed answer handed to the inflater at a time. */
const PACKED_SLICE = 16 * 1024;

/**
 * A long answer, which the host sends packed (gzip), or the error text of a
 * command that failed. The packed bytes are inflated a slice at a time and
 * each piece decoded as it comes: in the web view, inflating the whole answer
 * into one buffer and decoding that costs several times as long, in copies
 * and fresh memory.
 */
async function answerText(response: Response, path: string): Promise<string> {
  if (response.status === 500) throw new Error(await response.text());
  if (!response.ok) throw new Error(`the answer at ${path} could not be read`);
  const packed = new Uint8Array(await response.arrayBuffer());
  const inflater = new DecompressionStream('gzip');
  const writer = inflater.writable.getWriter();
  const fed = (async () => {
    for (let at = 0; at < packed.length; at += PACKED_SLICE) await writer.write(packed.subarray(at, at + PACKED_SLICE));
    await writer.close();
  })();
  // A broken answer fails the reading below as well, which reports it.
  fed.catch(() => {});
  const decoder = new TextDecoder();
  const pieces: string[] = [];
  const reader = inflater.readable.getReader();
  for (;;) {
    const { value, done } = await reader.read();
    if (done) break;
    pieces.push(decoder.decode(value, { stream: true }));
  }
  await fed;
  pieces.push(decoder.decode());
  return pieces.join('');
}

async function fetchAnswer(path: string): Promise<string> {
  return answerText(await fetch(path, { cache: 'no-store' }), path);
}

/** The path at which the page asks for the whole database as it opens (see index.html). */
const START_LOAD_PATH = '/.answer/start';

/**
 * The start-up load that index.html asked the host for before the
 * interface's scripts had loaded (the answer of db_load_all), or null when
 * it asked for none or it was taken already: it is handed out once.
 */
export function takeStartLoad<T = unknown>(): Promise<T> | null {
  const page = globalThis as { straloStartLoad?: Promise<Response> };
  const asked = page.straloStartLoad;
  if (!asked) return null;
  delete page.straloStartLoad;
  return asked.then((response) => answerText(response, START_LOAD_PATH)).then((text) => JSON.parse(text) as T);
}

/** Calls a host command with one object of named arguments. */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const h = handler();
  if (!h) throw new Error(`command ${cmd} is not available outside the desktop program`);
  let text: string;
  try {
    text = await h.postMessage(JSON.stringify({ cmd, args }));
  } catch (e) {
    // The host rejects with an Error; keep its text as the message whatever
    // shape the rejection takes.
    throw e instanceof Error ? e : new Error(String(e));
  }
  // A long answer waits in the host under the path the reply names.
  if (text.startsWith('@')) text = await fetchAnswer(text.slice(1));
  return JSON.parse(text) as T;
}
