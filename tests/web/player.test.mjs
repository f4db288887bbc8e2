// The player in korvid.html (headless Chromium): a start at a chapter or a frame (#t= and
// ?start=) shows the capture program's picture of that frame first, with the sound of the whole
// run from that frame's sample; the host's keys land where the key table says; ?loop goes on
// into the next round's titles.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  capture, drawn, expectCapture, keepFrameAt, launch, openPlayer, rowsHoldLine, serve, waitUntil,
} from './support.mjs';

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

const starts = [
  ['#t=titles', 1], ['#t=logo', 688], ['?start=plasma', 1339], ['#t=1800', 1800],
  ['#t=grid', 2403], ['#t=scroller', 3153], ['#t=cloud', 4193], ['?start=credits', 5307],
  ['#t=6739', 6739],
];

test('a start shows the capture program\'s picture of its frame first', async () => {
  for (const [address, frame] of starts) {
    const url = address.startsWith('#') ? server.url('?sound=none' + address)
      : server.url(address + '&sound=none');
    const { page, errors } = await openPlayer(chrome.browser, url);
    await page.waitForFunction(() => window.korvidFirst, { timeout: 60000, polling: 5 });
    const first = await page.evaluate(() => window.korvidFirst);
    assert.equal(first.frame, frame, address);
    await expectCapture(page, frame, first.pixels);
    assert.deepEqual(errors, [], address);
    await page.close();
  }
});

test('a start or a jump plays the whole run\'s sound from its frame\'s sample', async () => {
  const wav = capture(['--wav', '@DIR@/show.wav'], '2\n16000\n').files['show.wav'].subarray(44);
  // A start, and a jump after one (its run starts the music anew at its target).
  for (const [address, frame, jump] of [['#t=plasma', 1339], ['#t=4000', 4000],
    ['#t=plasma', 2403, true]]) {
    const { page, errors } = await openPlayer(chrome.browser,
      server.url('?sound=sb:16000' + address));
    const heard = (count) => page.waitForFunction((n) => window.korvidFrame > 0 &&
      window.korvidStarts === n &&
      window.korvidSamples.reduce((sum, [, s]) => sum + s.length, 0) > 8000,
    { timeout: 60000, polling: 20 }, count);
    await heard(1);
    if (jump) {
      assert.equal(await page.evaluate((f) => _korvid_jump(f), frame), 1);
      await heard(2);
    }
    const runs = await page.evaluate(() => window.korvidSamples);
    // The music starts with the answers, before the first frame.
    const from = Math.floor(frame * 16000 * 1796 / 125875);
    let compared = 0;
    for (const [at, samples] of runs) {
      for (let i = 0; i < samples.length; ++i) {
        assert.equal(samples[i], wav[from + at + i], `${address}: sample ${from + at + i}`);
      }
      compared += samples.length;
    }
    assert.ok(compared > 8000, `${address}: ${compared} samples`);
    assert.deepEqual(errors, [], address);
    await page.close();
  }
});

test('the host\'s keys land where the key table says', async () => {
  const { page, errors } = await openPlayer(chrome.browser, server.url('?sound=none#t=1800'));
  await page.waitForFunction(() => window.korvidFrame >= 1800, { timeout: 60000, polling: 5 });
  await keepFrameAt(page, 'keydown');
  await page.keyboard.press('Pause');
  await waitUntil(page, 'the pause', () => _korvid_paused() === 1, 10000);
  // The show holds at its next retrace, after the frame it was making.
  await waitUntil(page, 'the frame the show was making at the pause',
    () => window.korvidFrame > window.korvidFrameAt, 1000);
  const held = await page.evaluate(() => window.korvidFrame);
  const landing = async (key, wanted) => {
    await page.keyboard.press(key);
    await waitUntil(page, `${key} landing on frame ${wanted}`, (f) => window.korvidFrame === f,
      10000, wanted);
    // On screen, and held there.
    await drawn(page);
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById('korvid-picture');
      return { frame: window.korvidFrame, paused: _korvid_paused(),
        pixels: Array.from(canvas.getContext('2d').getImageData(0, 0, 320, 400).data) };
    });
    assert.equal(shown.frame, wanted, key);
    assert.equal(shown.paused, 1, `${key}: the pause is kept`);
    await expectCapture(page, wanted, shown.pixels);
  };
  await landing('ArrowLeft', held - 1);
  await landing('Comma', held - 2);
  await landing('Period', held - 1);
  await landing('PageUp', 1339);
  await landing('PageDown', 2403);
  await landing('PageDown', 3153);
  await landing('Home', 1);
  // The first other key ends the pause, and goes no further.
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.korvidFrame > 30, { timeout: 10000 });
  assert.equal(await page.evaluate(() => _korvid_paused()), 0);
  assert.deepEqual(errors, []);
  await page.close();
});

test('?loop goes on past the end into the titles of the next round', async () => {
  const { page, errors } = await openPlayer(chrome.browser, server.url('?sound=none&loop#t=6700'));
  await page.waitForFunction(() => _korvid_round() === 2 && window.korvidFrame >= 70 &&
    window.korvidFrame < 688, { timeout: 60000, polling: 5 });
  await page.keyboard.press('Pause');
  await page.waitForFunction(() => _korvid_paused() === 1, { timeout: 10000 });
  const shown = await page.evaluate(() => {
    const canvas = document.getElementById('korvid-picture');
    return { frame: window.korvidFrame,
      pixels: Array.from(canvas.getContext('2d').getImageData(0, 0, 320, 400).data) };
  });
  assert.ok(shown.frame < 688, `frame ${shown.frame} of round 2's titles`);
  await expectCapture(page, shown.frame, shown.pixels);
  assert.equal(await page.evaluate(() => document.getElementById('korvid-again').style.display),
    '', 'no "watch again" between rounds');
  assert.deepEqual(errors, []);
  await page.close();
});

test('?loop=no plays once; "watch again" starts at frame 1 whatever moment the address ' +
  'started at', async () => {
  const { page, errors } = await openPlayer(chrome.browser,
    server.url('?sound=none&loop=no#t=6700&keys='));
  await page.waitForSelector('#korvid-again', { visible: true, timeout: 30000 });
  assert.equal(await page.$eval('#korvid-again', (b) => b.textContent), 'watch again');
  assert.equal(await page.evaluate(() => _korvid_round()), 1, 'no second round');
  await Promise.all([page.waitForNavigation(), page.click('#korvid-again')]);
  assert.equal(await page.evaluate(() => location.search + location.hash), '?sound=none&loop=no');
  await waitUntil(page, 'the first frame', () => window.korvidFirst, 30000);
  assert.equal((await page.evaluate(() => window.korvidFirst)).frame, 1);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a wrong place is one line naming the chapters', async () => {
  const { page, errors } = await openPlayer(chrome.browser, server.url('?sound=none#t=nowhere'));
  await page.waitForFunction(() => Module.calledRun && window.korvidScreenText().length > 0,
    { timeout: 60000 });
  // One line, broken between words at the text screen's 80 columns.
  const rows = (await page.evaluate(() => window.korvidScreenText())).split('\n');
  assert.ok(rows.length <= 3, rows.join('\n'));
  assert.match(rows.join(' '),
    /^korvid: #t="nowhere": .*titles, logo, plasma, grid, scroller, cloud, credits$/);
  assert.ok(rowsHoldLine(rows, rows.join(' ')));
  assert.ok(rows.slice(0, -1).every((row, i) =>
    row.length + 1 + rows[i + 1].split(' ')[0].length > 80), rows.join('\n'));
  assert.deepEqual(errors, []);
  await page.close();
});
