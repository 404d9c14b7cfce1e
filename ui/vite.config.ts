import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { symbolFonts } from './build/symbolFonts.js';

// A relative base lets the same build run under the desktop program's own URL
// scheme and from any folder of a web server.
export default defineConfig({
  base: './',
  plugins: [svelte(), symbolFonts()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2000,
  },
  resolve: {
    conditions: ['browser'],
  },
  test: {
    include: ['**/*.test.ts'],
    exclude: ['node_modules/**', 'dist/**'],
    environment: 'node',
    // The first test of a component file also pays for compiling and
    // importing it; on a loaded two-core machine that alone can pass 5 s.
    testTimeout: 20_000,
  },
});
