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

/**
 * A long answer, which the host sends compressed. Read as bytes and decoded
 * at once: in the web view that is several times faster than text() or
 * json() of the stream.
 */
async function fetchAnswer(path: string): Promise<string> {
  const response = await fetch(path);
  if (!response.ok || !response.body) throw new Error(`the answer at ${path} could not be read`);
  const bytes = await new Response(response.body.pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
  return new TextDecoder().decode(bytes);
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
