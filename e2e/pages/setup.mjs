// Playwright's global set-up: the sheet check page is built once per run,
// before any worker starts. Built per worker instead, one worker's build
// emptied the folder while another's page was still loading from it.
import { buildSheetPage } from './build.mjs';

export default async function globalSetup() {
  await buildSheetPage();
}
