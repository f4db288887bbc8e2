// korvid.html in headless Chromium: the virtual run's trace is the capture program's, the
// canvas shows the capture program's pictures, the frames keep the adapter's rate, typed
// answers and keys act as on the terminal and in the window, and the music is heard.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  captureTrace, capture, fileUrl, launch, open, readIndexedPng, readPicture, rowsHoldLine, serve,
  waitForFrame, waitUntil, watch,
} from './support.mjs';

const kTime = '12:00:00.00';
const kRate = 125875 / 1796;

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

async function virtualRun(url) {
  const { page, errors } = await open(chrome.browser, url);
  await page.waitForFunction(() => document.title.startsWith('korvid: '), { timeout: 300000 });
  const run = {
    title: await page.title(), trace: await page.evaluate(() => window.korvidTrace), errors,
  };
  await page.close();
  return run;
}

function query(scenario) {
  const parts = ['capture=virtual', `time=${scenario.time ?? kTime}`];
  if (scenario.sound) parts.push(`sound=${scenario.sound}`);
  for (const key of scenario.keys) parts.push(`key=${key}`);
  return '?' + parts.join('&');
}

function captureArgs(scenario) {
  const args = ['--time-of-day', scenario.time ?? kTime];
  for (const key of scenario.keys) args.push('--key', key);
  return args;
}

const kAnswers = { none: '0\n', 'sb:16000': '2\n16000\n', 'speaker:8000': '1\n8000\n' };

function sameRows(actual, expected) {
  const a = actual.split('\n');
  const e = expected.split('\n');
  for (let i = 0; i < Math.max(a.length, e.length); ++i) {
    assert.equal(a[i], e[i], `row ${i} of the trace`);
  }
}

describe('the virtual run gives the trace of korvid-capture', () => {
  const plain = captureTrace(captureArgs({ keys: [] }));
  const scenarios = [
    { what: 'no keys, opened as a file', keys: [], file: true },
    { what: 'no keys, from a server', keys: [] },
    { what: 'a key in the title', keys: ['60'], file: true },
    { what: 'keys in the plasma', keys: ['1500', '1501:enter', '1760:escape'], file: true },
    { what: 'keys in the dots', keys: ['3000:up', '4300:f1'], file: true },
    { what: 'the Sound Blaster, another time of day', keys: [], sound: 'sb:16000',
      time: '23:59:59.99' },
    { what: 'the PC speaker, a key in the cloud', keys: ['4500:z'], sound: 'speaker:8000' },
    { what: 'a key named in capitals, in the first frame', keys: ['1:Space'] },
  ];
  for (const scenario of scenarios) {
    test(scenario.what, async () => {
      const url = scenario.file ? fileUrl(query(scenario)) : server.url(query(scenario));
      const run = await virtualRun(url);
      assert.equal(run.title, 'korvid: done');
      const expected = captureTrace(captureArgs(scenario), kAnswers[scenario.sound ?? 'none']);
      sameRows(run.trace, expected);
      if (scenario.keys.length > 0) assert.notEqual(expected, plain, 'the keys change the run');
      assert.deepEqual(run.errors, []);
    });
  }

  test('the answers show on its text screen as typed', async () => {
    const { page, errors } = await open(chrome.browser,
      fileUrl('?capture=virtual&sound=sb:16000&time=12:00:00.00'));
    await page.waitForFunction(() => document.title.startsWith('korvid: '), { timeout: 300000 });
    const screen = (await page.evaluate(() => window.korvidScreenText())).split('\n');
    // The terminal's transcript, each answer on the line after its question's choices.
    const expected = capture([], '2\n16000\n').stdout.trimEnd().split('\n');
    expected.splice(expected.indexOf('Mixing Rate?'), 0, '2');
    expected.push('16000');
    assert.deepEqual(screen, expected);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a key of a frame it never reaches ends it with exit 1, as korvid-capture', async () => {
    const { page, errors } = await open(chrome.browser,
      fileUrl('?capture=virtual&key=99999999999&time=12:00:00.00'));
    await page.waitForFunction(() => document.title.startsWith('korvid: '), { timeout: 300000 });
    assert.equal(await page.title(), 'korvid: exit 1');
    const expected = capture(['--key', '99999999999', '--trace', '/dev/null']);
    assert.equal(expected.status, 1);
    assert.match(await page.evaluate(() => window.korvidScreenText()),
      /\nkorvid: frame 99999999999 not reached: key=99999999999$/);
    assert.deepEqual(errors, []);
    await page.close();
  });
});

// Address parameters it cannot take: one line in the address's words, quoting at most part of a
// line of the value, and a button that offers the page without them.
describe('a wrong address is told in its own words, with the page without it offered', () => {
  const huge = '7'.repeat(100000);
  const kNames = "the names are space, enter, escape (esc), a to z, 0 to 9, up, down, left, " +
    'right, f1 to f10, in any case';
  const cases = [
    { query: '?capture=virtual&key=12:nokey', title: 'korvid: exit 64',
      line: `korvid: key="12:nokey": unknown key name "nokey"; ${kNames}`,
      button: 'run without key=12:nokey', then: '?capture=virtual' },
    { query: '?capture=virtual&key=-5&time=12:00:00.00', title: 'korvid: exit 64',
      line: 'korvid: expected key=N[:NAME] with a frame number from 1, got "-5"',
      button: 'run without key=-5', then: '?capture=virtual&time=12:00:00.00' },
    { query: '?capture=virtual&time=garbage', title: 'korvid: exit 64',
      line: 'korvid: expected time=HH:MM:SS.hh, got "garbage"',
      button: 'run without time=garbage', then: '?capture=virtual' },
    { query: `?capture=virtual&key=${huge}`, title: 'korvid: exit 64',
      line: 'korvid: expected key=N[:NAME] with a frame number from 1, got "' +
        `${huge.slice(0, 80)}..."`,
      button: `run without key=${huge.slice(0, 17)}...`, then: '?capture=virtual' },
    { query: '?sound=sb:3000&kiosk',
      line: 'korvid: sound="sb:3000": the mixing rate must be from 4000 to 25000',
      button: 'play without sound=sb:3000', then: '?kiosk' },
    { query: '?sound=none#t=nowhere', line: /^korvid: #t="nowhere": .*plasma.*credits$/,
      button: 'play without #t=nowhere', then: '?sound=none' },
    // A parameter the page does not know, in the query or the fragment alike.
    { query: '?sound=none&x=1', line: 'korvid: ?x=1: not a parameter of this page',
      button: 'play without x=1', then: '?sound=none' },
    { query: '?sound=none#t=2000&x=1', line: 'korvid: #x=1: not a parameter of this page',
      button: 'play without #x=1', then: '?sound=none', hash: '#t=2000' },
    { query: '?sound=none&loop=maybe', line: 'korvid: loop="maybe": expected nothing, 1, yes ' +
      'or true to loop, or 0, no or false not to', button: 'play without loop=maybe',
    then: '?sound=none' },
    // Control characters are shown escaped, on the line they belong to.
    { query: '?sound=none&start=%0A%0A', line: /^korvid: start="\\x0a\\x0a": .*credits$/,
      then: '?sound=none' },
    { query: '?sound=none#t=plasma%0Aevil', line: /^korvid: #t="plasma\\x0aevil": .*credits$/,
      then: '?sound=none' },
  ];
  for (const c of cases) {
    test(c.query.slice(0, 40), async () => {
      const { page, errors } = await open(chrome.browser, fileUrl(c.query));
      await page.waitForSelector('#korvid-again', { visible: true });
      if (c.title) assert.equal(await page.title(), c.title);
      const text = await page.evaluate(() => window.korvidScreenText());
      // The line, broken between words at 80 columns, and nothing else.
      const rows = text.split('\n');
      if (c.line instanceof RegExp) assert.match(rows.join(' '), c.line);
      else assert.ok(rowsHoldLine(rows, c.line), `${text}\nis not\n${c.line}`);
      assert.ok(rows.length <= 3, text);
      if (c.button) {
        assert.equal(await page.$eval('#korvid-again', (b) => b.textContent), c.button);
      }
      await Promise.all([page.waitForNavigation(), page.click('#korvid-again')]);
      assert.equal(await page.evaluate(() => location.search), c.then);
      assert.equal(await page.evaluate(() => location.hash), c.hash ?? '');
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

function differingPixels(a, b) {
  let count = 0;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++count;
  }
  return count;
}

function expectCapturePicture(shown, args, answers) {
  const png = capture([...args, '--png', `${shown.frame}:@DIR@/frame.png`], answers)
    .files['frame.png'];
  const expected = readIndexedPng(png);
  assert.equal(expected.width * expected.height * 4, shown.rgba.length);
  assert.equal(differingPixels(shown.rgba, expected.rgba), 0, `frame ${shown.frame}`);
  return expected;
}

test('the canvas shows the frames of korvid-capture: the logo and the plasma', async () => {
  const { page, errors } = await open(chrome.browser, server.url('?sound=none'));
  await waitForFrame(page, 1150);
  const logo = await readPicture(page);
  assert.ok(logo.frame < 1339, `a frame of the logo, not ${logo.frame}`);
  expectCapturePicture(logo, []);
  await waitForFrame(page, 1700);
  const plasma = await readPicture(page);
  assert.ok(plasma.frame < 2339, `a frame of the plasma, not ${plasma.frame}`);
  expectCapturePicture(plasma, []);
  assert.deepEqual(errors, []);
  await page.close();
});

// The vga look's WebGL canvas, drawn again and read back, against the CPU's drawing of the same
// frame: the largest difference, and the shape of the scan lines where the canvas is the whole
// 4:3 picture. Each of the picture's 400 lines is drawn over height / 400 rows; each row's
// brightness against the brightest row of its line, averaged over the lines, is the lines'
// shape; `others` counts the lines whose brightest row is not the shape's brightest.
async function checkLook(page, t, what) {
  const check = await page.evaluate(() => window.korvidLookCheck());
  assert.ok(check, `${what}: the look was not drawn by WebGL 2`);
  const per = check.height / 400;
  let shape = [];
  let others = 0;
  if (Number.isInteger(per) && check.width * 3 === check.height * 4 &&
      check.source.some((v) => v >= 320 * 3 * 16)) {
    const lines = [];
    for (let line = 0; line < 400; ++line) {
      const rows = check.rows.slice(line * per, (line + 1) * per);
      const top = Math.max(...rows);
      if (check.source[line * per] >= 320 * 3 * 16) lines.push(rows.map((v) => v / top));
    }
    shape = Array.from({ length: per },
      (_, i) => lines.reduce((sum, l) => sum + l[i], 0) / lines.length);
    const brightest = shape.indexOf(Math.max(...shape));
    others = lines.filter((l) => l[brightest] < 1).length;
  }
  t.diagnostic(`${what}, frame ${check.frame} at ${check.width} x ${check.height}: ` +
    `${check.largest} levels at most from the CPU's; each line's rows ` +
    `${shape.map((v) => v.toFixed(3)).join(', ')} of its brightest, ${others} brightest ` +
    'elsewhere');
  assert.ok(check.largest <= 2, `${what}: ${check.largest} levels from the CPU's drawing`);
  return { ...check, shape, others };
}

test('?look=vga draws the scan lines by WebGL 2 as the CPU draws them', async (t) => {
  for (const [what, start] of [['the logo', 1000], ['the plasma', 2000], ['the dots', 3000]]) {
    const { page, errors } = await open(chrome.browser,
      server.url(`?sound=none&look=vga&start=${start}`), { width: 1600, height: 1200 });
    // What is compared is the drawing: a machine too slow to keep up must not turn it to sharp.
    await page.evaluate(() => window.korvidHoldLook());
    await waitForFrame(page, start);
    await page.waitForFunction(() => window.korvidLookDrawn === 'vga', { timeout: 10000 });
    const check = await checkLook(page, t, what);
    assert.deepEqual([check.width, check.height], [1600, 1200]);
    if (what === 'the plasma') {
      // Every line of 3 rows darker at one of them: rows that repeat every 3 pixels.
      assert.equal(check.shape.length, 3);
      assert.ok(Math.min(...check.shape) < 0.95, `the lines' rows ${check.shape}`);
      assert.equal(check.others, 0, 'lines brightest at another row');
    }
    await page.setViewport({ width: 2560, height: 1920 });
    await page.waitForFunction(() => document.getElementById('korvid-look').width === 2560,
      { timeout: 10000 });
    const large = await checkLook(page, t, what);
    assert.deepEqual([large.width, large.height], [2560, 1920]);
    if (what === 'the dots') {
      // F10 turns to auto, which draws the lines here too, and again to sharp; the show goes on.
      await page.keyboard.press('F10');
      await page.keyboard.press('F10');
      await page.waitForFunction(() => window.korvidLookDrawn === 'sharp', { timeout: 10000 });
      assert.equal(await page.evaluate(() => window.korvidLookCheck()), null);
    }
    assert.deepEqual(errors, []);
    await page.close();
  }
});

test('without WebGL 2 the page keeps the sharp canvas, and auto is sharp below 3 px a line',
  async () => {
    const noWebGl2 = () => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        return type === 'webgl2' ? null : getContext.call(this, type, ...rest);
      };
    };
    for (const [address, viewport, prepare] of [
      ['?sound=none&look=vga&start=2000', { width: 1600, height: 1200 }, noWebGl2],
      ['?sound=none&start=2000', { width: 1280, height: 960 }, undefined]]) {
      const { page, errors } = await open(chrome.browser, server.url(address), viewport, prepare);
      await waitForFrame(page, 2000);
      await page.waitForFunction(() => window.korvidLookDrawn === 'sharp', { timeout: 10000 });
      assert.equal(await page.evaluate(() => window.korvidLookCheck()), null, address);
      // The sharp canvas shows the plasma (not black).
      const lit = await page.evaluate(() => {
        const c = document.getElementById('korvid-screen');
        const d = c.getContext('2d').getImageData(c.width / 2 - 50, c.height / 2 - 50, 100, 100);
        return d.data.some((v, i) => (i & 3) !== 3 && v > 16);
      });
      assert.ok(lit, `${address}: the sharp canvas shows the picture`);
      assert.deepEqual(errors, []);
      await page.close();
    }
  });

test('a real-time run shows 70.086 frames a second', async (t) => {
  const { page, errors } = await open(chrome.browser, fileUrl('?sound=none'));
  await waitForFrame(page, 30);
  // The moments the frame number changes, over ten seconds.
  const { frames, ms } = await page.evaluate(() => new Promise((resolve) => {
    let last = window.korvidFrame;
    let start = null;
    const poll = () => {
      const frame = window.korvidFrame;
      const now = performance.now();
      if (frame !== last) {
        last = frame;
        if (start === null) {
          start = { frame, now };
        } else if (now - start.now >= 10000) {
          resolve({ frames: frame - start.frame, ms: now - start.now });
          return;
        }
      }
      setTimeout(poll, 0);
    };
    poll();
  }));
  const rate = frames / (ms / 1000);
  t.diagnostic(`${frames} frames in ${ms.toFixed(1)} ms: ${rate.toFixed(3)} a second`);
  assert.ok(Math.abs(rate / kRate - 1) < 0.002, `${rate.toFixed(3)} frames a second`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('typed answers and a key act as on the terminal and in the window', async () => {
  const { page, errors } = await open(chrome.browser, fileUrl());
  const type = async (text) => {
    for (const key of text) {
      if (key === '\b') await page.keyboard.press('Backspace');
      else if (key === '\n') await page.keyboard.press('Enter');
      else await page.keyboard.type(key);
    }
  };
  await page.waitForFunction(() => window.korvidScreenText().includes('Soundblaster'));
  await type('32\b\b2\n99\n16000\n');
  await waitForFrame(page, 1);
  // The questions and the checks of the terminal, with the answers as they were typed.
  const answers = '2\n99\n16000\n';
  const transcript = capture([], answers).stdout.trimEnd().split('\n');
  const screen = (await page.evaluate(() => window.korvidScreenText())).split('\n');
  assert.deepEqual(screen.filter((row) => !['2', '99', '16000'].includes(row)), transcript);
  assert.deepEqual(screen.filter((row) => ['2', '99', '16000'].includes(row)), ['2', '99', '16000']);
  // A key in the first title line ends the title after that line, as --key does.
  const frame = await page.evaluate(() => window.korvidFrame);
  assert.ok(frame < 150, `the key is typed in frame ${frame}`);
  await page.keyboard.press('Space');
  await waitForFrame(page, 400);
  const shown = await readPicture(page);
  const keyed = expectCapturePicture(shown, ['--key', '60'], answers);
  const plain = readIndexedPng(capture(['--png', `${shown.frame}:@DIR@/frame.png`], answers)
    .files['frame.png']);
  assert.notEqual(differingPixels(keyed.rgba, plain.rgba), 0, 'the key changes the picture');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a wrong answer ends the show with Runtime error 106, as on the terminal', async () => {
  const { page, errors } = await open(chrome.browser, fileUrl());
  await page.waitForFunction(() => window.korvidScreenText().includes('Soundblaster'));
  await page.keyboard.type('abc');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#korvid-again', { visible: true });
  // Nothing was watched: the button says what it does.
  assert.equal(await page.$eval('#korvid-again', (b) => b.textContent), 'start again');
  const terminal = capture([], 'abc\n');
  assert.equal(terminal.status, 106);
  const transcript = terminal.stdout.trimEnd().split('\n');
  const screen = (await page.evaluate(() => window.korvidScreenText())).split('\n');
  const at = (line) => line.replace(/ at [0-9A-F]{4}:[0-9A-F]{4}\.$/, ' at ...');
  assert.deepEqual(screen.filter((row) => row !== 'abc').map(at), transcript.map(at));
  assert.match(screen.at(-1), /^Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.$/);
  assert.deepEqual(errors, []);
  await page.close();
});

test('?sound= with a rate outside 4000 to 25000 is refused in one line', async () => {
  const { page, errors } = await open(chrome.browser, fileUrl('?sound=sb:3000'));
  await page.waitForFunction(() => window.korvidScreenText() !== '');
  assert.equal(await page.evaluate(() => window.korvidScreenText()),
    'korvid: sound="sb:3000": the mixing rate must be from 4000 to 25000');
  assert.equal(await page.evaluate(() => window.korvidFrame), 0);
  assert.deepEqual(errors, []);
  await page.close();
});

test('with ?sound=sb:16000 the page plays the music', async () => {
  const { page, errors } = await open(chrome.browser, server.url('?sound=sb:16000'));
  await waitForFrame(page, 100);
  const { rate, peak } = await page.evaluate(async () => {
    const { context, analyser } = window.korvidAudio;
    const samples = new Float32Array(analyser.fftSize);
    let loudest = 0;
    for (let i = 0; i < 20; ++i) {
      analyser.getFloatTimeDomainData(samples);
      for (const v of samples) loudest = Math.max(loudest, Math.abs(v));
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return { rate: context.sampleRate, peak: loudest };
  });
  assert.equal(rate, 16000);
  assert.ok(peak > 0.01, `the loudest sample is ${peak}`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a hidden page holds the show and its music, which go on where they were', async () => {
  const { page, errors } = await open(chrome.browser, fileUrl('?sound=sb:16000'));
  await waitForFrame(page, 100);
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  // The show holds at once, its music with it.
  await waitUntil(page, 'the music suspended in the hidden page',
    () => window.korvidAudio.context.state === 'suspended', 300);
  const held = await page.evaluate(() => window.korvidFrame);
  // Watched for a second and a half.
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const still = await page.evaluate(() => window.korvidFrame);
  assert.equal(still, held, 'no frame passes while the page is hidden');
  await setHidden(false);
  const resumed = await page.evaluate(() => new Promise((resolve) => {
    const from = window.korvidFrame;
    setTimeout(() => resolve([from, window.korvidFrame, window.korvidAudio.context.state]), 1000);
  }));
  assert.ok(resumed[0] - still <= 2, `it goes on from frame ${still}, not ${resumed[0]}`);
  assert.ok(resumed[1] - resumed[0] > 60, 'and runs again');
  assert.equal(resumed[2], 'running');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the music is in step with the frames to within two frames, with no gap', async (t) => {
  const { page, errors } = await open(chrome.browser, server.url('?sound=speaker:10000'));
  await waitForFrame(page, 200);
  const offsets = await page.evaluate(async () => {
    const found = [];
    for (let i = 0; i < 20; ++i) {
      await new Promise((resolve) => setTimeout(resolve, 97));
      // The frame on screen began at its retrace: the music heard then is its time on the grid.
      found.push(window.korvidAudio.heard() - window.korvidFrame * 1796 / 125875);
    }
    return found;
  });
  // The blocks were started once and have joined since.
  assert.equal(await page.evaluate(() => window.korvidAudio.starts()), 1);
  const frame = 1796 / 125875;
  t.diagnostic(`offsets (ms): ${offsets.map((o) => (o * 1000).toFixed(1)).join(' ')}`);
  for (const offset of offsets) {
    assert.ok(Math.abs(offset) < 2 * frame, `the music is ${(offset * 1000).toFixed(1)} ms off`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('a browser that wants a click first gets one asked for, and then plays', async () => {
  const strict = await launch('chrome', { gesture: true });
  try {
    const page = await strict.browser.newPage();
    watch(page);
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(fileUrl('?sound=sb:16000'));
    await page.waitForSelector('#korvid-hint', { visible: true });
    assert.equal(await page.evaluate(() => window.korvidAudio.context.state), 'suspended');
    const clicked = await page.evaluate(() => window.korvidFrame);
    await page.mouse.click(50, 50);
    await page.waitForSelector('#korvid-hint', { hidden: true });
    assert.equal(await page.evaluate(() => window.korvidAudio.context.state), 'running');
    // The click is the page's, not the show's: the title runs on.
    await waitForFrame(page, clicked + 70);
    assert.deepEqual(errors, []);
  } finally {
    await strict.close();
  }
});
