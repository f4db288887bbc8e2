// The capture program's web videos in headless Chromium: a <video> of a page opened from a file
// loads each, the browser says it can play it ("probably", for the codecs the file itself
// names), and it plays: its clock runs and its pictures are 1600 x 1200.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import { capture, launch, open } from './support.mjs';

let chrome;
let folder;
before(async () => {
  chrome = await launch();
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'korvid-video-'));
});
after(async () => {
  await chrome?.close();
  if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

// "avc1.PPCCLL" from the file's own decoder configuration (profile, constraints, level).
function avcCodec(bytes) {
  const at = bytes.indexOf('avcC', 0, 'latin1');
  assert.ok(at > 0, 'the MP4 has no H.264 decoder configuration');
  const hex = (b) => b.toString(16).toUpperCase().padStart(2, '0');
  return `avc1.${hex(bytes[at + 5])}${hex(bytes[at + 6])}${hex(bytes[at + 7])}`;
}

const videos = [
  { file: 'clip.mp4', type: (bytes) => `video/mp4; codecs="${avcCodec(bytes)}, mp4a.40.2"` },
  { file: 'clip.webm', type: () => 'video/webm; codecs="vp9, opus"' },
];
for (const video of videos) {
  test(`--video-for web ${path.extname(video.file)} plays in Chromium`, async () => {
    // Five seconds of the plasma with the Sound Blaster's music.
    const run = capture(['--frames', '1339-1638', '--video-for', 'web', '--video',
      `@DIR@/${video.file}`, '--time-of-day', '12:00:00.00'], '2\n16000\n');
    assert.equal(run.status, 0);
    const bytes = run.files[video.file];
    fs.writeFileSync(path.join(folder, video.file), bytes);
    const html = path.join(folder, `${video.file}.html`);
    fs.writeFileSync(html, `<!doctype html><video id="v" muted src="${video.file}"></video>`);
    const { page, errors } = await open(chrome.browser, pathToFileURL(html).href);
    const type = video.type(bytes);
    assert.equal(await page.evaluate((t) => document.createElement('video').canPlayType(t), type),
      'probably', type);
    await page.evaluate(() => document.getElementById('v').play());
    await page.waitForFunction(() => document.getElementById('v').currentTime > 1,
      { timeout: 30000, polling: 50 });
    const state = await page.evaluate(() => {
      const v = document.getElementById('v');
      return { width: v.videoWidth, height: v.videoHeight, error: v.error?.message ?? null,
        duration: v.duration };
    });
    assert.deepEqual({ width: state.width, height: state.height, error: state.error },
      { width: 1600, height: 1200, error: null });
    // 300 frames of the adapter: 4.28 s.
    assert.ok(Math.abs(state.duration - 300 * 1796 / 125875) < 0.05, `duration ${state.duration}`);
    assert.deepEqual(errors, []);
    await page.close();
  });
}
