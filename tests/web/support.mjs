// What the page's tests share: the page served from 127.0.0.1 or opened as a file, a headless
// browser of the system (nothing downloads one), the capture program for the expected results,
// and a reader of its PNG files.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

export const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
export const pageFile = process.env.KORVID_WEB_PAGE ?? path.join(root, 'build/web/korvid.html');
// The folder with korvid-capture, korvid.exe and korvid.001 of the native build.
export const binDir = process.env.KORVID_BIN_DIR ?? path.join(root, 'build/check/bin');

export function fileUrl(query = '') {
  return pathToFileURL(pageFile).href + query;
}

// A static server of the page's folder on a free port of 127.0.0.1, and of `files` besides
// ({name: path}), such as a page that embeds it.
export async function serve(files = {}) {
  const folder = path.dirname(pageFile);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).slice(1);
    const file = Object.hasOwn(files, name) ? files[name] : path.join(folder, name || 'korvid.html');
    if ((!Object.hasOwn(files, name) && !file.startsWith(folder)) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = () => `http://127.0.0.1:${server.address().port}/`;
  return {
    url: (query = '') => `${base()}korvid.html${query}`,
    urlOf: (name, query = '') => `${base()}${name}${query}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// kind: 'chrome' or 'firefox'; Chromium plays sound without a click unless `gesture` is asked.
export async function launch(kind = 'chrome', { gesture = false } = {}) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvid-browser-'));
  if (kind === 'firefox') {
    const browser = await puppeteer.launch({
      browser: 'firefox', executablePath: findOnPath('firefox-esr') ?? findOnPath('firefox'),
      headless: true, userDataDir,
    });
    return { browser, close: async () => { await browser.close(); rm(userDataDir); } };
  }
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (!gesture) args.push('--autoplay-policy=no-user-gesture-required');
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findOnPath('chromium'), headless: true, userDataDir, args,
    ignoreDefaultArgs: ['--enable-automation'],
  });
  return { browser, close: async () => { await browser.close(); rm(userDataDir); } };
}

function rm(folder) { fs.rmSync(folder, { recursive: true, force: true }); }

export function findOnPath(name) {
  for (const dir of (process.env.PATH ?? '').split(':')) {
    const file = path.join(dir, name);
    if (fs.existsSync(file)) return file;
  }
  return undefined;
}

// A page whose console errors and uncaught exceptions are kept, for the test to see none;
// `prepare` runs in the page before its own scripts.
export async function open(browser, url, viewport = { width: 800, height: 600 }, prepare) {
  const page = await browser.newPage();
  watch(page);
  await page.setViewport(viewport);
  if (prepare) await page.evaluateOnNewDocument(prepare);
  const errors = [];
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(url);
  return { page, errors };
}

// Keeps everything the page says, and makes each of its waits that gives up tell what the page
// showed then: its title, the frame on screen, the text screen, its whole console and the
// requests that failed.
export function watch(page) {
  const said = [];
  page.on('console', (message) => said.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => said.push(`uncaught: ${error}`));
  page.on('requestfailed', (request) =>
    said.push(`request failed: ${request.url()} (${request.failure()?.errorText})`));
  page.on('response', (response) => {
    if (response.status() >= 400) said.push(`response ${response.status()}: ${response.url()}`);
  });
  for (const name of ['waitForFunction', 'waitForSelector']) {
    const wait = page[name].bind(page);
    page[name] = async (...args) => {
      try {
        return await wait(...args);
      } catch (error) {
        const heard = said.join('\n') || '(nothing)';
        error.message += `\n${await whatThePageShows(page)}\nits console:\n${heard}`;
        throw error;
      }
    };
  }
}

async function whatThePageShows(page) {
  // A page whose show never yields would not answer either: it gets a few seconds.
  const state = page.evaluate(() => ({
    title: document.title, frame: window.korvidFrame, screen: window.korvidScreenText?.(),
  }));
  const late = new Promise((resolve) => { setTimeout(() => resolve(null), 5000).unref(); });
  try {
    const seen = await Promise.race([state, late]);
    return seen ? `the page then: ${JSON.stringify(seen)}` : 'the page then: no answer in 5 s';
  } catch (error) {
    return `the page then: cannot be read (${error.message})`;
  }
}

export function waitForFrame(page, frame, timeout = 120000) {
  return waitUntil(page, `frame ${frame} on screen`, (f) => window.korvidFrame >= f, timeout, frame);
}

// Waits until fn(...args), run in the page, is true, polling every 5 ms; a wait that gives up
// after `timeout` ms says what it waited for (and, through watch(), what the page showed then).
export async function waitUntil(page, what, fn, timeout, ...args) {
  try {
    return await page.waitForFunction(fn, { timeout, polling: 5 }, ...args);
  } catch (error) {
    error.message = `waited ${timeout} ms for ${what}: ${error.message}`;
    throw error;
  }
}

// Resolves once the page has drawn twice more: its loop has then seen all that came before.
export function drawn(page) {
  return page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(() => resolve()));
  }));
}

// Keeps, in the page, the frame on screen when the next `type` event (a key, a click) comes:
// window.korvidFrameAt. A pause holds the show after the frame it was making then.
export function keepFrameAt(page, type) {
  return page.evaluate((t) => {
    window.korvidFrameAt = undefined;
    window.addEventListener(t, () => { window.korvidFrameAt = window.korvidFrame; },
      { capture: true, once: true });
  }, type);
}

// korvid-capture in a folder of its own with the show's files, the answers on its input: its
// output, its exit code and the files it wrote.
export function capture(args, answers = '0\n') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvid-capture-'));
  try {
    for (const file of ['korvid.exe', 'korvid.001']) {
      fs.symlinkSync(path.join(binDir, file), path.join(dir, file));
    }
    const run = spawnSync(path.join(binDir, 'korvid-capture'),
      args.map((a) => a.replaceAll('@DIR@', dir)), { cwd: dir, input: answers });
    if (run.error) throw run.error;
    const files = {};
    for (const name of fs.readdirSync(dir)) {
      if (!name.startsWith('korvid.')) files[name] = fs.readFileSync(path.join(dir, name));
    }
    return {
      stdout: run.stdout.toString(), stderr: run.stderr.toString(), status: run.status, files,
    };
  } finally {
    rm(dir);
  }
}

export function captureTrace(args, answers) {
  const run = capture(['--trace', '@DIR@/trace.csv', ...args], answers);
  if (run.status !== 0) {
    throw new Error(`korvid-capture ${args.join(' ')}: exit ${run.status}: ${run.stderr}`);
  }
  return run.files['trace.csv'].toString();
}

// An 8-bit indexed PNG of the capture program as RGBA bytes.
export function readIndexedPng(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  let palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3 || body[12] !== 0) throw new Error('not 8-bit indexed');
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const rows = Buffer.alloc(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    for (let x = 0; x < width; ++x) {
      const v = raw[y * (width + 1) + 1 + x];
      const left = x > 0 ? rows[y * width + x - 1] : 0;
      const up = y > 0 ? rows[(y - 1) * width + x] : 0;
      const corner = x > 0 && y > 0 ? rows[(y - 1) * width + x - 1] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - corner);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      rows[y * width + x] = (v + predicted) & 0xFF;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    rgba[4 * i] = palette[3 * rows[i]];
    rgba[4 * i + 1] = palette[3 * rows[i] + 1];
    rgba[4 * i + 2] = palette[3 * rows[i] + 2];
    rgba[4 * i + 3] = 255;
  }
  return { width, height, rgba };
}

// The frame on screen and the page's picture of it, read at one moment.
export async function readPicture(page) {
  const { frame, pixels } = await page.evaluate(() => {
    const canvas = document.getElementById('korvid-picture');
    const image = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    return { frame: window.korvidFrame, pixels: Array.from(image.data) };
  });
  return { frame, rgba: Buffer.from(pixels) };
}
