import { launch, serve, open, waitForFrame, waitUntil } from './support.mjs';
const chrome = await launch();
const server = await serve();
try {
  const { page, errors } = await open(chrome.browser, server.url('?sound=sb:22050'), { width: 1280, height: 720 });
  await waitForFrame(page, 100);
  await page.mouse.move(640, 360);
  await page.mouse.move(640, 700);
  await waitUntil(page, 'bar', () => document.getElementById('korvid-bar').classList.contains('korvid-shown'), 5000);
  const r = await page.evaluate(() => { const b = document.getElementById('korvid-track').getBoundingClientRect(); return { x: b.left, y: b.top, w: b.width, h: b.height }; });
  console.log(r);
  await page.evaluate(() => {
    window.seen = [];
    const d = Object.getOwnPropertyDescriptor(window, 'korvidFrame');
    let v = window.korvidFrame;
    Object.defineProperty(window, 'korvidFrame', { get: () => v, set: (x) => { v = x; window.seen.push([performance.now(), x]); }, configurable: true });
    window.moves = [];
    document.getElementById('korvid-track').addEventListener('pointermove', (e) => window.moves.push([performance.now(), e.clientX]), true);
  });
  const y = r.y + r.h / 2;
  const x0 = r.x + r.w * 0.1, x1 = r.x + r.w * 0.9;
  await page.mouse.move(x0, y);
  await page.mouse.down();
  const t0 = Date.now();
  const steps = 100;
  for (let i = 0; i <= steps; ++i) {
    await page.mouse.move(x0 + (x1 - x0) * i / steps, y);
    await new Promise((res) => setTimeout(res, 20));
  }
  console.log('drag ms', Date.now() - t0);
  await new Promise((res) => setTimeout(res, 500));
  const restFrame = await page.evaluate(() => window.korvidFrame);
  await page.mouse.up();
  await new Promise((res) => setTimeout(res, 800));
  const { seen, moves } = await page.evaluate(() => ({ seen: window.seen, moves: window.moves }));
  const first = moves[0][0];
  console.log('moves', moves.length, 'seen', seen.filter(([t]) => t >= first).length);
  const toFrame = (x) => 1 + Math.round(Math.min(1, Math.max(0, (x - r.x) / r.w)) * 6738);
  let worst = 0; let n = 0;
  for (const [t, f] of seen) {
    if (t < first) continue;
    const m = moves.filter(([mt]) => mt <= t).pop();
    const d = Math.abs(toFrame(m[1]) - f);
    worst = Math.max(worst, d); n++;
    if (n % 10 === 0) console.log(Math.round(t - first), f, toFrame(m[1]), d);
  }
  console.log('worst', worst, 'rest', restFrame, toFrame(x1), 'now', await page.evaluate(() => window.korvidFrame));
  console.log('errors', errors);
} finally { await chrome.close(); await server.close(); }
