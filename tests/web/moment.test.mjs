// A moment of the page in headless Chromium: the address of a paused show and its copied link
// name the frame on screen and the keys the show took before it, and opening that address
// shows the capture program's picture and sound of the same moment (--key ...); times in the
// address and on the bar; the host's pause and sound keys, which never reach the show.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import {
  capture, expectCapture, keepFrameAt, launch, openPlayer, serve, waitForFrame, waitUntil,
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

const kRate = 16000;
const frameSample = (frame) => Math.floor(frame * kRate * 1796 / 125875);

// The samples a page gave its audio node from its start on are the capture program's.
async function expectSound(page, wav, frame, what) {
  await waitUntil(page, 'music heard', () => window.korvidSamples.reduce(
    (sum, [, s]) => sum + s.length, 0) > 8000, 30000);
  const runs = await page.evaluate(() => window.korvidSamples);
  const from = frameSample(frame);
  let compared = 0;
  for (const [at, samples] of runs) {
    for (let i = 0; i < samples.length; ++i) {
      if (samples[i] !== wav[from + at + i]) {
        assert.fail(`${what}: sample ${from + at + i} is ${samples[i]}, not ${wav[from + at + i]}`);
      }
    }
    compared += samples.length;
  }
  assert.ok(compared > 8000, `${what}: ${compared} samples`);
}

test('three keys in the plasma, then P: the address and the copied link carry them, and the ' +
  'link opens on the capture program\'s picture and sound of that moment', async () => {
  const { page, errors } = await openPlayer(chrome.browser,
    server.url(`?sound=sb:${kRate}#t=plasma`));
  await page.evaluate(() => {
    window.copied = [];
    navigator.clipboard.writeText = (text) => {
      window.copied.push(text);
      return Promise.resolve();
    };
  });
  const pressedAt = [];
  for (const frame of [1360, 1400, 1450]) {
    await waitForFrame(page, frame);
    pressedAt.push(await page.evaluate(() => window.korvidFrame));
    await page.keyboard.press('Space');
    // The host's keys between them (mute and sound again, softer, louder) are not the show's.
    await page.keyboard.press('KeyM');
    await page.keyboard.press('KeyM');
    await page.keyboard.press('Minus');
    await page.keyboard.press('Equal');
  }
  await waitForFrame(page, 1470);
  await keepFrameAt(page, 'keydown');
  await page.keyboard.press('KeyP');
  // The show holds after the frame it was making at the key, and the address names that.
  await waitUntil(page, 'the pause, and the moment in the address',
    () => _korvid_paused() === 1 && window.korvidFrame > window.korvidFrameAt &&
      /^#t=\d+&keys=/.test(location.hash) &&
      location.hash.startsWith(`#t=${window.korvidFrame}&`), 10000);
  const paused = await page.evaluate(() => {
    const canvas = document.getElementById('korvid-picture');
    return { hash: location.hash, href: location.href, frame: window.korvidFrame,
      sign: getComputedStyle(document.getElementById('korvid-paused')).display,
      pixels: Array.from(canvas.getContext('2d').getImageData(0, 0, 320, 400).data) };
  });
  const m = /^#t=(\d+)&keys=(\d+),(\d+),(\d+)$/.exec(paused.hash);
  assert.ok(m, paused.hash);
  const keys = m.slice(2).map(Number);
  // Each key arrives in the retrace of the frame after the one on screen when it was pressed.
  keys.forEach((key, i) => assert.ok(key > pressedAt[i] && key <= pressedAt[i] + 3,
    `key ${i} at ${key}, pressed with ${pressedAt[i]} on screen`));
  assert.equal(paused.sign, 'block', 'the paused sign');
  const keyArgs = keys.flatMap((k) => ['--key', String(k)]);
  // What the paused page shows is the capture's of that moment: no host key reached the show.
  await expectCapture(page, paused.frame, paused.pixels, '0\n', keyArgs);
  await page.click('#korvid-pause');
  await page.mouse.move(400, 500);
  await page.click('#korvid-copy');
  await waitUntil(page, 'the link copied', () => window.copied.length === 1, 5000);
  const copied = await page.evaluate(() => window.copied[0]);
  // The link names the frame on screen at the click, with the keys before it.
  const c = /#t=(\d+)&keys=(\d+,\d+,\d+)$/.exec(copied);
  assert.ok(c && Number(c[1]) >= paused.frame, copied);
  assert.equal(c[2], keys.join(','));
  assert.deepEqual(errors, []);
  await page.close();

  // The paused page's address, opened: that frame first, with the sound of the run with those
  // keys from that frame's sample on.
  const wav = capture([...keyArgs, '--wav', '@DIR@/show.wav'], `2\n${kRate}\n`)
    .files['show.wav'].subarray(44);
  const again = await openPlayer(chrome.browser, paused.href);
  await waitUntil(again.page, 'the first frame', () => window.korvidFirst, 60000);
  const first = await again.page.evaluate(() => window.korvidFirst);
  assert.equal(first.frame, paused.frame);
  await expectCapture(again.page, first.frame, first.pixels, '0\n', keyArgs);
  await expectSound(again.page, wav, first.frame, paused.hash);
  // Its address while paused is the same moment.
  await again.page.keyboard.press('Pause');
  await waitUntil(again.page, 'the moment in the address', (k) =>
    new RegExp(`^#t=\\d+&keys=${k}$`).test(location.hash), 10000, keys.join(','));
  assert.deepEqual(again.errors, []);
  await again.page.close();
});

test('a moment put into the address jumps there with its keys; the address of a paused show ' +
  'names it once', async () => {
  const { page, errors } = await openPlayer(chrome.browser,
    server.url('?sound=none&start=grid&keys=2410'));
  await waitForFrame(page, 2420);
  await page.evaluate(() => { location.hash = '#t=1500&keys=1391,1460:up'; });
  await waitUntil(page, 'frame 1500 on screen', () => window.korvidFrame === 1500, 10000);
  await keepFrameAt(page, 'keydown');
  await page.keyboard.press('KeyP');
  // Paused, the address names the moment alone: the query's own start and keys leave it.
  await waitUntil(page, 'the moment alone in the address', () => _korvid_paused() === 1 &&
    window.korvidFrame > window.korvidFrameAt && location.search === '?sound=none' &&
    location.hash === `#t=${window.korvidFrame}&keys=1391,1460:up`, 5000);
  const shown = await page.evaluate(() => {
    const canvas = document.getElementById('korvid-picture');
    return { frame: window.korvidFrame, keys: UTF8ToString(_korvid_moment_keys()),
      pixels: Array.from(canvas.getContext('2d').getImageData(0, 0, 320, 400).data) };
  });
  assert.equal(shown.keys, '1391,1460:up');
  await expectCapture(page, shown.frame, shown.pixels, '0\n',
    ['--key', '1391', '--key', '1460:up']);
  assert.deepEqual(errors, []);
  await page.close();
});

test('times in the address: #t=1:00 and 60s land within a frame of 60 s; the bar\'s time ' +
  'pasted back lands on its frame', async () => {
  const frameSeconds = (f) => (f - 1) * 1796 / 125875;
  for (const address of ['?sound=none#t=1:00', '?sound=none#t=60s', '?start=1:00.00&sound=none',
    '?t=0:60&sound=none']) {
    const { page, errors } = await openPlayer(chrome.browser, server.url(address));
    if (address.includes('0:60')) {
      // Seconds past 59 are no time: the line names it.
      await page.waitForSelector('#korvid-again', { visible: true });
      assert.match(await page.evaluate(() => window.korvidScreenText()), /t="0:60"/);
      await page.close();
      continue;
    }
    await waitUntil(page, 'the first frame', () => window.korvidFirst, 60000);
    const first = (await page.evaluate(() => window.korvidFirst)).frame;
    // On screen at 60 s: from its start to the next frame's.
    assert.ok(frameSeconds(first) <= 60 && frameSeconds(first + 1) > 60,
      `${address}: frame ${first} at ${frameSeconds(first)} s`);
    assert.deepEqual(errors, []);
    await page.close();
  }
  // The bar's time of a paused frame, put into the address, lands on that frame.
  const { page, errors } = await openPlayer(chrome.browser, server.url('?sound=none#t=scroller'));
  await waitForFrame(page, 3200);
  await page.keyboard.press('KeyP');
  await waitUntil(page, 'the pause', () => _korvid_paused() === 1, 5000);
  await page.mouse.move(400, 500);
  await page.waitForSelector('#korvid-bar', { visible: true });
  const { frame, position } = await page.evaluate(() => ({ frame: window.korvidFrame,
    position: document.getElementById('korvid-position').textContent }));
  const time = /^(\d+:\d\d\.\d\d) \u00b7 scroller \u00b7 frame (\d+)$/.exec(position);
  assert.ok(time && Number(time[2]) === frame, position);
  await page.evaluate((t) => { location.hash = `#t=${t}`; }, time[1]);
  await page.keyboard.press('Home');
  await waitUntil(page, 'the start', () => window.korvidFrame < 100, 10000);
  await page.evaluate((t) => { location.hash = `#t=${t}`; }, time[1]);
  await waitUntil(page, `the bar's time ${time[1]} back on frame ${frame}`,
    (f) => window.korvidFrame === f, 10000, frame);
  assert.deepEqual(errors, []);
  await page.close();
});

test('P pauses and goes on; M, the bar\'s sound button and volume, - and + set the sound',
  async () => {
    const { page, errors } = await openPlayer(chrome.browser, server.url(`?sound=sb:${kRate}`));
    await waitForFrame(page, 50);
    const gain = () => page.evaluate(() => window.korvidAudio.gain.gain.value);
    const close = async (wanted, what) => {
      await waitUntil(page, `${what}: the gain ${wanted}`,
        (w) => Math.abs(window.korvidAudio.gain.gain.value - w) < 0.001, 2000, wanted);
    };
    await page.evaluate(() => localStorage.removeItem('korvid-volume'));
    await page.keyboard.press('KeyP');
    await waitUntil(page, 'the pause', () => _korvid_paused() === 1, 5000);
    const held = await page.evaluate(() => window.korvidFrame);
    await page.keyboard.press('KeyP');
    await waitUntil(page, 'going on', (f) => _korvid_paused() === 0 && window.korvidFrame > f + 5,
      5000, held);
    assert.ok(await gain() > 0.99);
    await page.keyboard.press('KeyM');
    await close(0, 'M');
    await page.keyboard.press('KeyM');
    await close(1, 'M again');
    await page.keyboard.press('Minus');
    await page.keyboard.press('Minus');
    await close(0.64, 'two softer');  // 0.8, heard as its square
    await page.keyboard.press('Equal');
    await close(0.81, 'one louder');
    await page.mouse.move(400, 500);
    await page.waitForSelector('#korvid-bar', { visible: true });
    await page.click('#korvid-mute');
    await close(0, 'the sound button');
    // The button shows it pressed while muted, from the bar's next drawing.
    const pressed = (on) => waitUntil(page, `the mute button ${on ? '' : 'not '}pressed`,
      (o) => document.getElementById('korvid-mute').getAttribute('aria-pressed') === String(o),
      2000, on);
    await pressed(true);
    // The volume control: a press at its left end is silence, at its right end full.
    const box = await page.$eval('#korvid-volume', (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.left, y: r.top + r.height / 2, width: r.width };
    });
    await page.mouse.click(box.x + box.width - 1, box.y);
    await waitUntil(page, 'the volume near its end', () =>
      window.korvidAudio.gain.gain.value > 0.9, 2000);
    await pressed(false);
    await page.mouse.click(box.x + 1, box.y);
    await close(0, 'the volume at its start');
    // The volume is the page's: kept for the next visit.
    await page.keyboard.press('Equal');
    await close(0.01, 'one louder from silence');
    await page.reload();
    await waitForFrame(page, 20);
    await close(0.01, 'after a reload');
    assert.deepEqual(errors, []);
    await page.close();
  });
