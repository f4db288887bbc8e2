// What lies over the page besides the bar: the line under the text screen that tells how to
// answer, the full-screen button, "sound on" (the button that is there while the browser holds
// the sound back; any click or key lets it through), the paused sign and a line said for a
// while. Each sits in the first of its corners that leaves the picture, the bar, the line and
// the others alone (made narrower to fit the black beside the picture where it can be), else
// over the picture, on a dark ground that keeps it readable on a white one. The two buttons fade
// when nothing moves unless one has the focus, "sound on" a while later; the paused sign stays
// while the show is paused.
/* exported createOverlays */
function createOverlays({ screen, bar, coarse, fullAvailable,
                          elements: { intro, fullButton, hint, pausedSign, said } }) {
  const kMargin = 8;         // CSS pixels from the page's edge
  const kSaidFor = 4000;     // ms a line said stays
  let introShown = false;
  let introWidth = 0;        // the page's width the line was fitted to
  let hintSince = 0;
  let saidSince = 0;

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
    element.style.maxWidth = '';
    const natural = element.offsetWidth;
    const beside = Math.max(picture.x, innerWidth - picture.x - picture.width) - 2 * kMargin;
    const widths = beside > 0 && beside < natural ? [natural, beside] : [natural];
    const at = (corner, w, h) => ({
      x: corner.endsWith('right') ? innerWidth - kMargin - w : kMargin,
      y: corner.startsWith('bottom') ? innerHeight - kMargin - h : kMargin, width: w, height: h });
    // Beside the picture if it can be (at its own width, else as wide as the black), else over
    // it; never over the bar, the line or another overlay.
    let chosen = null;
    for (const avoid of [taken, taken.slice(1)]) {
      for (const width of widths) {
        element.style.maxWidth = width < natural ? width + 'px' : '';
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

  // The line under the text screen, on one line however narrow the page (a small frame in
  // another page): the shorter where the longer would be too small to read.
  function fitIntro() {
    introWidth = innerWidth;
    const short = coarse()
      ? 'Tap a line to answer, or type its number and Enter. ?sound=sb skips the questions.'
      : 'Type a number and Enter, or click its line. ?sound=sb skips the questions.';
    const lines = coarse() ? [short] : ['Type a number and Enter to answer, or click its line. ' +
        'Add ?sound=sb (or none, speaker, sb:16000) to the address to skip the questions.', short];
    for (const line of lines) {
      intro.textContent = line;
      intro.style.fontSize = '';
      const fits = intro.clientWidth / Math.max(1, intro.scrollWidth);
      const size = Math.floor(12 * Math.min(1, fits) * 10) / 10;
      if (size >= 9 || line === short) {
        intro.style.fontSize = Math.max(7, size) + 'px';
        return;
      }
    }
  }

  return {
    // Shows or hides the line under the text screen; true where that changed.
    showIntro(show) {
      if (show && introShown && introWidth !== innerWidth) fitIntro();
      if (show === introShown) return false;
      introShown = show;
      intro.style.display = show ? 'block' : 'none';
      if (show) fitIntro();
      return true;
    },
    // "sound on", while the browser holds the sound back.
    showHint(on) { hint.style.display = on ? 'block' : 'none'; },
    // The paused sign, while the show is paused.
    showPaused(on) { pausedSign.style.display = on ? 'block' : 'none'; },
    // A line for a while (the look turned to sharp).
    say(line) {
      said.textContent = line.replace(/^korvid: /, '');
      said.style.display = 'block';
      saidSince = performance.now();
    },
    update(now) {
      const focused = [fullButton, hint].includes(document.activeElement);
      const still = bar.still(now) && !focused;
      document.body.classList.toggle('korvid-still', still);
      const hintOn = hint.style.display === 'block';
      if (hintOn && !hintSince) hintSince = now;
      if (!hintOn) hintSince = 0;
      hint.style.opacity = hintOn && still && now - hintSince > 3 * bar.stillAfter ? '0' : '';
      if (saidSince && now - saidSince > kSaidFor) {
        said.style.display = 'none';
        saidSince = 0;
      }
      // No button where full screen cannot be had (an iframe without the right, a phone's Safari).
      fullButton.style.display = bar.shown() || !fullAvailable() ? 'none' : '';
      const placed = [];
      placeOverlay(pausedSign, ['top-left', 'top-right', 'bottom-left'], placed);
      placeOverlay(said, ['top-right', 'top-left', 'bottom-right'], placed);
      placeOverlay(fullButton, ['bottom-right', 'top-right'], placed);
      placeOverlay(hint, ['bottom-left', 'top-left'], placed);
    },
  };
}
