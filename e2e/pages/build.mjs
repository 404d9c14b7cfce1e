// Builds the sheet check page into build/e2e-sheet with the interface's own
// Vite and Svelte plugin (they live in ui/node_modules, not in e2e/).
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '../..');
const modules = path.join(repo, 'ui', 'node_modules');
export const outDir = path.join(repo, 'build', 'e2e-sheet');

export async function buildSheetPage() {
  const vite = await import(pathToFileURL(path.join(modules, 'vite', 'dist', 'node', 'index.js')).href);
  const { svelte } = await import(pathToFileURL(path.join(modules, '@sveltejs', 'vite-plugin-svelte', 'src', 'index.js')).href);
  // The sheet's signs come from font subsets that the interface's build cuts.
  const { symbolFonts } = await import(pathToFileURL(path.join(repo, 'ui', 'build', 'symbolFonts.js')).href);
  await vite.build({
    configFile: false,
    root: here,
    base: './',
    logLevel: 'warn',
    plugins: [svelte({ configFile: false }), symbolFonts()],
    resolve: { conditions: ['browser'] },
    build: { outDir, emptyOutDir: true, rollupOptions: { input: path.join(here, 'sheet.html') } },
  });
  return outDir;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  await buildSheetPage();
  console.log(`sheet check page built in ${outDir}`);
}
