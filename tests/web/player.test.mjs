// The player in korvid.html (headless Chromium): a start at a chapter or a frame (#t= and
// ?start=) shows the capture program's picture of that frame first, with the sound of the whole
// run from that frame's sample; the host's keys land where the key table says; ?loop goes on
// into the next round's titles.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  capture, drawn, keepFrameAt, launch, readIndexedPng, serve, waitUntil,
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

// A page that keeps the first frame it shows (its number and its picture) and every sample the
// music gives the audio node, or passes over unheard, from the start on.
async function openPlayer(url) {
  const page = await chrome.browser.newPage();
  await page.setViewport({ width: 800, height: 600 });
  const errors = [];
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.evaluateOnNewDocument(() => {
    let frame = 0;
    window.korvidFirst = null;
    Object.defineProperty(window, 'korvidFrame', {
      get: () => frame,
      set: (value) => {
        frame = value;
        if (value > 0 && !window.korvidFirst) {
          const canvas = document.getElementById('korvid-picture');
          const image = canvas.getContext('2d').getImageData(0, 0, 320, 400);
          window.korvidFirst = { frame: value, pixels: Array.from(image.data) };
        }
      },
    });
    window.korvidSamples = [];  // runs of [first sample's index, samples or a count passed over]
    let audio;
    window.Module = {};
    Object.defineProperty(window.Module, 'korvidAudio', {
      get: () => audio,
      set: (value) => {
        audio = value;
        const push = value.push;
        const wanted = value.wanted;
        let at = 0;
        value.wanted = function () {
          const n = wanted.call(this);
          if (n < 0) at -= n;
          return n;
        };
        value.push = function (ptr, count) {
          window.korvidSamples.push([at, Array.from(HEAPU8.subarray(ptr, ptr + count))]);
          at += count;
          push.call(this, ptr, count);
        };
        const start = value.start;
        window.korvidStarts = 0;
        value.start = function (...args) {
          at = 0;
          window.korvidSamples = [];
          window.korvidStarts += 1;
          return start.apply(this, args);
        };
      },
    });
  });
  await page.goto(url);
  return { page, errors };
}

function differingPixels(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++n;
  }
  return n;
}

// The page's clock as the capture program's --time-of-day takes it.
async function clockOf(page) {
  const h = await page.evaluate(() => _korvid_time_of_day());
  const two = (n) => String(Math.floor(n)).padStart(2, '0');
  return `${two(h / 360000)}:${two((h / 6000) % 60)}:${two((h / 100) % 60)}.${two(h % 100)}`;
}

async function expectCapture(page, frame, rgba, answers = '0\n') {
  const png = capture(['--time-of-day', await clockOf(page), '--png', `${frame}:@DIR@/f.png`],
    answers).files['f.png'];
  assert.ok(png, `no capture of frame ${frame}`);
  assert.equal(differingPixels(Buffer.from(rgba), readIndexedPng(png).rgba), 0,
    `frame ${frame} is not the capture's`);
}

const starts = [
  ['#t=titles', 1], ['#t=logo', 688], ['?start=plasma', 1339], ['#t=1800', 1800],
  ['#t=grid', 2403], ['#t=scroller', 3153], ['#t=cloud', 4193], ['?start=credits', 5307],
  ['#t=6739', 6739],
];

test('a start shows the capture program\'s picture of its frame first', async () => {
  for (const [address, frame] of starts) {
    const url = address.startsWith('#') ? server.url('?sound=none' + address)
      : server.url(address + '&sound=none');
    const { page, errors } = await openPlayer(url);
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
    const { page, errors } = await openPlayer(server.url('?sound=sb:16000' + address));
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
  const { page, errors } = await openPlayer(server.url('?sound=none#t=1800'));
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
  const { page, errors } = await openPlayer(server.url('?sound=none&loop#t=6700'));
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

test('a wrong place is one line naming the chapters', async () => {
  const { page, errors } = await openPlayer(server.url('?sound=none#t=nowhere'));
  await page.waitForFunction(() => Module.calledRun && window.korvidScreenText().length > 0,
    { timeout: 60000 });
  // One line, which the 80 columns of the text screen wrap.
  const rows = (await page.evaluate(() => window.korvidScreenText())).split('\n');
  assert.ok(rows.length <= 2, rows.join('\n'));
  // Rows lose the spaces they end with.
  assert.match(rows.join(''),
    /^korvid: #t="nowhere": .*titles, ?logo, ?plasma, ?grid, ?scroller, ?cloud, ?credits$/);
  assert.deepEqual(errors, []);
  await page.close();
});
