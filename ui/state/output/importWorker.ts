// The worker that reads an exchange file for import (see importReader).
import { readImport, type ImportMessage, type ImportRequest } from './importReader';

const post = (message: ImportMessage) => (self as unknown as Worker).postMessage(message);

self.onmessage = async (e: MessageEvent<ImportRequest>) => {
  try {
    for await (const message of readImport(e.data)) post(message);
  } catch (error) {
    post({ kind: 'error', message: error instanceof Error ? error.message : String(error) });
  }
};
