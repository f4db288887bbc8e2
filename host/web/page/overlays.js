// What lies over the page besides the bar: the line under the text screen that tells how to
// answer, the full-screen button, "click for sound", the paused sign and a short notice. Each
// sits in the first of its corners that leaves the picture, the bar and the line alone (made
// narrower to fit the black beside the picture where it can be), else over the picture, on a
// dark ground that keeps it readable on a white one. The button and the hint fade when nothing
// moves, "click for sound" a while later; the paused sign stays while the show is paused.
/* exported createOverlays */
function createOverlays({ screen, bar, coarse,
                          elements: { intro, fullButton, hint, pausedSign, notice } }) {
  const kMargin = 8;         // CSS pixels from the page's edge
  const kNoticeFor = 4000;   // ms a notice stays
  let introShown = false;
  let hintSince = 0;
  let noticeSince = 0;

  const overlaps = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width &&
      a.y < b.y + b.height && b.y < a.y + a.height;
  const shownNow = (element) =>
    element.style.display !== 'none' && getComputedStyle(element).display !== 'none';
  function placeOverlay(element, corners, placed) {
    if (!shownNow(element)) return;
    const picture = screen.place();
    const taken = [picture, ...placed];
    for (const other of [bar.shown() && bar.element, introShown && intro]) {
      if (!other) continue;
      const r = other.getBoundingClientRect();
      taken.push({ x: r.left, y: r.top, width: r.width, height: r.height });
    }
    // The black beside the picture, where a narrower overlay may fit.
    const beside = Math.max(picture.x, innerWidth - picture.x - picture.width) - 2 * kMargin;
    element.style.maxWidth = '';
    let tries = [element.offsetWidth];
    if (beside > 0 && beside < element.offsetWidth) tries = [element.offsetWidth, beside];
    const at = (corner, w, h) => ({
      x: corner.endsWith('right') ? innerWidth - kMargin - w : kMargin,
      y: corner.startsWith('bottom') ? innerHeight - kMargin - h : kMargin, width: w, height: h });
    let chosen = null;
    // Beside the picture if it can be (at its own width, else as wide as the black), else over
    // it; never over the bar, the line or another overlay.
    for (const avoid of [taken, taken.slice(1)]) {
      for (const width of tries) {
        element.style.maxWidth = width < tries[0] ? width + 'px' : '';
        const w = element.offsetWidth;
        const h = element.offsetHeight;
        chosen = corners.map((c) => at(c, w, h)).find((r) => !avoid.some((t) => overlaps(r, t)));
        if (chosen) break;
      }
      if (chosen) break;
    }
    if (!chosen) {
      element.style.maxWidth = '';
      chosen = at(corners[0], element.offsetWidth, element.offsetHeight);
    }
    element.style.left = chosen.x + 'px';
    element.style.top = chosen.y + 'px';
    element.style.right = element.style.bottom = 'auto';
    placed.push(chosen);
  }

  return {
    // Shows or hides the line under the text screen; true where that changed.
    showIntro(show) {
      if (show === introShown) return false;
      introShown = show;
      intro.style.display = show ? 'block' : 'none';
      if (!show) return true;
      intro.textContent = coarse()
        ? 'Tap a line to answer, or type its number and Enter. ?sound=sb skips the questions.'
        : 'Type a number and Enter to answer, or click its line. ' +
          'Add ?sound=sb (or none, speaker, sb:16000) to the address to skip the questions.';
      // One line, however narrow the page.
      intro.style.fontSize = '';
      const fits = intro.clientWidth / Math.max(1, intro.scrollWidth);
      if (fits < 1) intro.style.fontSize = Math.max(7, Math.floor(12 * fits * 10) / 10) + 'px';
      return true;
    },
    // "click for sound", while the browser holds the sound back.
    showHint(on) { hint.style.display = on ? 'block' : 'none'; },
    // The paused sign, while the show is paused.
    showPaused(on) { pausedSign.style.display = on ? 'block' : 'none'; },
    // A line for a while (the look turned to sharp).
    notice(line) {
      notice.textContent = line.replace(/^korvid: /, '');
      notice.style.display = 'block';
      noticeSince = performance.now();
    },
    update(now) {
      const still = bar.still(now);
      document.body.classList.toggle('korvid-still', still);
      const hintOn = hint.style.display === 'block';
      if (hintOn && !hintSince) hintSince = now;
      if (!hintOn) hintSince = 0;
      hint.style.opacity = hintOn && still && now - hintSince > 3 * bar.stillAfter ? '0' : '';
      if (noticeSince && now - noticeSince > kNoticeFor) {
        notice.style.display = 'none';
        noticeSince = 0;
      }
      // No button where full screen cannot be had (an iframe without the right, a phone's Safari).
      fullButton.style.display = bar.shown() || !document.fullscreenEnabled ? 'none' : '';
      const placed = [];
      placeOverlay(pausedSign, ['top-left', 'top-right', 'bottom-left'], placed);
      placeOverlay(notice, ['top-right', 'top-left', 'bottom-right'], placed);
      placeOverlay(fullButton, ['bottom-right', 'top-right'], placed);
      placeOverlay(hint, ['bottom-left', 'top-left'], placed);
    },
  };
}
