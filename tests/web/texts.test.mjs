// The show's captions and flash stretches as the page gives them to its scripts: the capture
// program's own captions (korvid-capture --captions), frame for frame and word for word.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { capture, fileUrl, launch, open } from './support.mjs';

let chrome;
before(async () => { chrome = await launch(); });
after(async () => { await chrome?.close(); });

// "00:01:02.345" in milliseconds.
function milliseconds(time) {
  const [h, m, s] = time.split(':');
  return Math.round(((Number(h) * 60 + Number(m)) * 60 + Number(s)) * 1000);
}

test('the page lists the captions the capture program writes, and no flashes', async () => {
  const { page, errors } = await open(chrome.browser, fileUrl('?sound=none'));
  await page.waitForFunction(() => typeof _korvid_captions === 'function', { timeout: 60000 });
  const lists = await page.evaluate(() => ({
    captions: JSON.parse(UTF8ToString(_korvid_captions())),
    flashes: JSON.parse(UTF8ToString(_korvid_flashes())),
  }));
  assert.deepEqual(lists.flashes, []);

  const run = capture(['--captions', '@DIR@/c.vtt']);
  assert.equal(run.status, 0, run.stderr);
  const cues = run.files['c.vtt'].toString().split('\n\n').slice(1).map((block) => {
    const [, times, ...text] = block.trim().split('\n');
    const [start, end] = times.split(' --> ').map(milliseconds);
    return { start, end, text: text.join('\n') };
  });
  assert.equal(lists.captions.length, cues.length);
  assert.equal(lists.captions[0].text, 'MIRKOVA 1996');
  for (const [i, c] of lists.captions.entries()) {
    assert.ok(c.first <= c.last, `caption ${i}`);
    assert.equal(c.text, cues[i].text, `caption ${i}`);
    assert.equal(Math.round(c.start * 1000), cues[i].start, `caption ${i}'s start`);
    assert.equal(Math.round(c.end * 1000), cues[i].end, `caption ${i}'s end`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});
