// Where the page cannot keep up (headless Chromium drawing a 7680 x 4320 page in software):
// the vga look turns to sharp and says so in one line, and the frames keep the music's time,
// pictures dropped but never time, the music's blocks back to back.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launch, open, serve, waitForFrame, waitUntil } from './support.mjs';

let chrome;
let server;
before(async () => {
  chrome = await launch();
  server = await serve();
});
after(async () => {
  await chrome?.close();
  await server?.close();
});

test('at 7680 x 4320 the vga look turns to sharp with its line, and the pictures keep with ' +
  'the music', async () => {
  const { page, errors } = await open(chrome.browser,
    server.url('?sound=sb:16000&look=vga#t=plasma'), { width: 7680, height: 4320 });
  const lines = [];
  page.on('console', (message) => { if (message.type() === 'info') lines.push(message.text()); });
  await waitForFrame(page, 1340);
  await waitUntil(page, 'the look turned to sharp', () => window.korvidLookDrawn === 'sharp',
    10000);
  const said = lines.filter((line) => line.startsWith('korvid: look'));
  assert.equal(said.length, 1, said.join('\n'));
  assert.match(said[0],
    /^korvid: look sharp: the vga look drew \d+ pictures a second at 7680 x 4320$/);
  // From here on, the frames' time against the music's (what has reached the output), read
  // in the page 40 times over 8 s: the page's drawing holds everything back a few hundred ms
  // at this size, and the frames it held back are made as soon as it is done.
  const readings = await page.evaluate(async () => {
    const out = [];
    const from = performance.now();
    while (performance.now() - from < 8000) {
      await new Promise((r) => setTimeout(r, 200));
      const a = window.korvidAudio;
      out.push({ now: performance.now(), frame: window.korvidFrame,
        behind: a.heard() - (window.korvidFrame - 1339) * 1796 / 125875, starts: a.starts() });
    }
    return out;
  });
  const behind = readings.map((r) => Math.abs(r.behind)).sort((a, b) => a - b);
  const median = behind[Math.floor(behind.length / 2)];
  assert.ok(median < 2 / 70.086, `the frames ${median.toFixed(3)} s from the music (median)`);
  assert.ok(behind.at(-1) < 0.5, `the frames ${behind.at(-1).toFixed(2)} s from the music`);
  const first = readings[0];
  const last = readings.at(-1);
  const seconds = (last.now - first.now) / 1000;
  const rate = (last.frame - first.frame) / seconds;
  assert.ok(Math.abs(rate - 70.086) < 70.086 * 0.1, `${rate.toFixed(1)} frames a second`);
  assert.ok(last.starts - first.starts <= 1, `the music's blocks started afresh ` +
    `${last.starts - first.starts} times in ${seconds.toFixed(1)} s`);
  console.log(`at 7680 x 4320: ${rate.toFixed(1)} frames a second, the frames ` +
    `${median.toFixed(3)} s from the music (median), ${behind.at(-1).toFixed(2)} s at most`);
  assert.deepEqual(errors, []);
  await page.close();
});
