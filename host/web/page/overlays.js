// What lies over the page besides the bar: the line under the text screen that tells how to
// answer, the full-screen button and "sound on", the button that is there while the browser
// holds the sound back (any click or key lets it through). The two buttons sit in the first of
// their corners that leaves the picture, the bar and the line alone, and fade when nothing moves
// unless one has the focus; "sound on" stays a while longer.
/* exported createOverlays */
function createOverlays({ screen, bar, coarse, fullAvailable,
                          elements: { intro, fullButton, hint } }) {
  let introShown = false;
  let introWidth = 0;        // the page's width the line was fitted to
  let hintSince = 0;

  const overlaps = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width &&
      a.y < b.y + b.height && b.y < a.y + a.height;
  function placeOverlay(element, corners) {
    if (element.style.display === 'none' || getComputedStyle(element).display === 'none') return;
    const w = element.offsetWidth;
    const h = element.offsetHeight;
    const margin = 8;
    const taken = [screen.place()];
    for (const other of [bar.shown() && bar.element, introShown && intro]) {
      if (!other) continue;
      const r = other.getBoundingClientRect();
      taken.push({ x: r.left, y: r.top, width: r.width, height: r.height });
    }
    const at = (corner) => ({
      x: corner.endsWith('right') ? innerWidth - margin - w : margin,
      y: corner.startsWith('bottom') ? innerHeight - margin - h : margin, width: w, height: h });
    // Beside the picture if it can be, else over it; never over the bar or the line.
    const free = (avoid) => corners.map(at).find((r) => !avoid.some((t) => overlaps(r, t)));
    const chosen = free(taken) || free(taken.slice(1)) || at(corners[0]);
    element.style.left = chosen.x + 'px';
    element.style.top = chosen.y + 'px';
    element.style.right = element.style.bottom = 'auto';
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
    update(now) {
      const focused = [fullButton, hint].includes(document.activeElement);
      const still = bar.still(now) && !focused;
      document.body.classList.toggle('korvid-still', still);
      const hintOn = hint.style.display === 'block';
      if (hintOn && !hintSince) hintSince = now;
      if (!hintOn) hintSince = 0;
      hint.style.opacity = hintOn && still && now - hintSince > 3 * bar.stillAfter ? '0' : '';
      // No button where full screen cannot be had (an iframe without the right, a phone's Safari).
      fullButton.style.display = bar.shown() || !fullAvailable() ? 'none' : '';
      placeOverlay(fullButton, ['bottom-right', 'top-right']);
      placeOverlay(hint, ['bottom-left', 'top-left']);
    },
  };
}
