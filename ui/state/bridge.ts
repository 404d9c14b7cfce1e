// The page's side of the desktop program's command bridge. The host listens
// on one script message handler, "stralo"; posting the text of {cmd, args}
// returns a promise that resolves with the command's JSON answer or rejects
// with an Error whose message is the host's error text. In a plain browser
// there is no such handler and the interface uses its browser storage.

interface MessageHandler {
  postMessage(message: string): Promise<unknown>;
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

/** Calls a host command with one object of named arguments. */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const h = handler();
  if (!h) throw new Error(`command ${cmd} is not available outside the desktop program`);
  try {
    return (await h.postMessage(JSON.stringify({ cmd, args }))) as T;
  } catch (e) {
    // The host rejects with an Error; keep its text as the message whatever
    // shape the rejection takes.
    throw e instanceof Error ? e : new Error(String(e));
  }
}
