// Saving one borehole through the desktop bridge, under Xvfb: the autosave
// pass after an edit of J-1 (from the edit to the answered save, and the
// borehole write alone), and the bridge write of a large borehole. Run by
// scripts/bench.
import { startStralo } from '../e2e/desktop/driver.mjs';
import { line, median } from './figures.mjs';

const app = await startStralo();
try {
  await app.waitFor(() => document.body.textContent.includes('Bytový dům Libeň'), { timeoutMs: 20_000 });
  await app.waitFor(() =>
    window.webkit.messageHandlers.stralo.postMessage(JSON.stringify({ cmd: 'db_info', args: {} })).then(JSON.parse).then((i) => i.boreholes === 3),
  );
  await app.evaluate(() => {
    [...document.querySelectorAll('button[title="Otevřít v záložce"]')].find((b) => b.textContent.includes('J-1')).click();
    return true;
  });
  await app.waitForElement('svg.log-page');

  // Edits of J-1's first layer, each left to the autosave; the bridge calls
  // of the pass are timed where the page sends them.
  const passes = await app.evaluate(async () => {
    const handler = window.webkit.messageHandlers.stralo;
    const post = handler.postMessage.bind(handler);
    const saves = [];
    handler.postMessage = (text) => {
      const started = performance.now();
      const reply = post(text);
      if (JSON.parse(text).cmd === 'db_save_borehole') reply.then(() => saves.push({ started, ended: performance.now() }));
      return reply;
    };
    const area = [...document.querySelectorAll('label')].find((l) => l.textContent.trim().startsWith('Popis')).querySelector('textarea');
    const out = [];
    for (let i = 0; i < 9; i++) {
      const count = saves.length;
      const edited = performance.now();
      area.value = `Ornice hnědočerná, humózní (${i})`;
      area.dispatchEvent(new Event('input', { bubbles: true }));
      while (saves.length === count) await new Promise((r) => setTimeout(r, 2));
      const s = saves[saves.length - 1];
      out.push({ total: s.ended - edited, write: s.ended - s.started });
      await new Promise((r) => setTimeout(r, 50));
    }
    return out;
  });
  line('app: edit to answered borehole save (J-1, 250 ms debounce included)', median(passes.map((p) => p.total)).toFixed(1), 'ms', '');
  line('app: save pass borehole write through the bridge (J-1)', median(passes.map((p) => p.write)).toFixed(2), 'ms', '');

  // A large borehole written straight through the bridge.
  const large = await app.evaluate(async () => {
    const id = () => crypto.randomUUID();
    const borehole = {
      id: id(),
      name: 'V-200',
      layers: Array.from({ length: 200 }, (_, i) => ({
        id: id(),
        to: (i + 1) * 0.5,
        lithology: 'CL',
        description: `Jíl prachovitý, tuhý, hnědošedý, s úlomky pískovce, vrstva ${i + 1}`,
        classification: 'F6 CL',
        consistency: 'tuhá',
        weathering: '',
        stratigraphy: 'Kvartér',
      })),
      samples: Array.from({ length: 60 }, (_, i) => ({ id: id(), from: i, to: i + 0.3, type: 'disturbed', label: `A${i}` })),
      tests: Array.from({ length: 60 }, (_, i) => ({ id: id(), depth: i * 1.5, kind: 'SPT', value: 10 + i })),
      coreRuns: Array.from({ length: 60 }, (_, i) => ({ id: id(), from: i * 1.5, to: i * 1.5 + 1.5, recovery: 90, rqd: 50 })),
    };
    const call = (cmd, args) => window.webkit.messageHandlers.stralo.postMessage(JSON.stringify({ cmd, args })).then(JSON.parse);
    const sites = await call('db_load_all', {});
    const times = [];
    for (let i = 0; i < 15; i++) {
      const s = performance.now();
      await call('db_save_borehole', { siteId: sites[1].id, borehole, position: 1 });
      times.push(performance.now() - s);
    }
    await call('db_delete_borehole', { id: borehole.id });
    return times;
  });
  line('app: borehole write through the bridge (200 layers, 180 other records)', median(large).toFixed(2), 'ms', '');
} finally {
  await app.stop();
}
