// The worker that reads a part of an exchange file for import (see
// importReader): it reads its part when asked to start or resume, then
// hands on one message each time the page asks for the next.
import { handedBytes, readPart, type ImportAsk, type ImportMessage } from './importReader';

const post = (message: ImportMessage) => (self as unknown as Worker).postMessage(message, handedBytes(message));

let messages: AsyncGenerator<ImportMessage> | null = null;
// One step at a time, in the order asked.
let steps: Promise<void> = Promise.resolve();

async function step(): Promise<void> {
  if (!messages) return;
  try {
    const next = await messages.next();
    if (!next.done) post(next.value);
  } catch (error) {
    messages = null;
    post({ kind: 'error', message: error instanceof Error ? error.message : String(error) });
  }
}

self.onmessage = (e: MessageEvent<ImportAsk>) => {
  if (e.data.kind !== 'next') messages = readPart(e.data);
  steps = steps.then(step);
};
