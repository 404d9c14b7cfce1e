import { defineConfig } from '@playwright/test';

// The browser demonstration is the built interface (ui/dist) served by
// `vite preview`. Chromium is Debian's; no browser is ever downloaded.
const port = Number(process.env.STRALO_DEMO_PORT ?? 4317);

export default defineConfig({
  testDir: './browser',
  globalSetup: './pages/setup.mjs',
  timeout: 60_000,
  retries: 0,
  workers: process.env.CI ? 2 : 4,
  // Tests of one file spread over the workers too: the long files would
  // otherwise leave a worker idle at the end.
  fullyParallel: true,
  reporter: [['list']],
  outputDir: './test-results',
  use: {
    baseURL: `http://127.0.0.1:${port}/`,
    launchOptions: {
      executablePath: '/usr/bin/chromium',
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
      ],
    },
    viewport: { width: 1500, height: 950 },
  },
  webServer: {
    command: `npx vite preview --bypass-lock --host 127.0.0.1 --port ${port} --strictPort`,
    cwd: '../ui',
    url: `http://127.0.0.1:${port}/`,
    reuseExistingServer: false,
    timeout: 60_000,
  },
});
