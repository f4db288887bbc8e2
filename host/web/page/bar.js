// The player's bar at the bottom: the chapters on a strip (a chapter's name jumps to its start,
// the rest of the strip to the frame under the pointer), the pause, the position and a link to
// copy. It lies in the black below the picture where there is room, else over the picture's
// bottom edge, as wide as the picture; it comes with a movement and goes when nothing moves.
/* exported createBar */
function createBar({ player, screen, address, playing, kiosk, focus,
                     elements: { bar, track, progress, pauseButton, position, copyButton } }) {
  const kStill = 2000;       // ms without a movement after which the bar goes and overlays fade
  const kFrameSeconds = 1796 / 125875;
  let lastStir = performance.now();
  let wanted = false;
  let shown = false;
  let marks = [];            // the chapters' elements on the strip

  function stir(wantBar) {
    lastStir = performance.now();
    if (wantBar) wanted = true;
  }
  function jump(frame) {
    stir(true);
    player.jump(frame);
    focus();
  }
  function copyText(value) {
    const old = function () {
      const area = document.createElement('textarea');
      area.value = value;
      document.body.appendChild(area);
      area.select();
      let done = false;
      try { done = document.execCommand('copy'); } catch { /* not copied */ }
      area.remove();
      return done;
    };
    if (navigator.clipboard && window.isSecureContext) {
      return navigator.clipboard.writeText(value).then(function () { return true; }, old);
    }
    return Promise.resolve(old());
  }

  pauseButton.addEventListener('click', function () {
    stir(true);
    player.togglePause();
    focus();
  });
  copyButton.addEventListener('click', function () {
    stir(true);
    copyText(address.link()).then(function (done) {
      copyButton.textContent = done ? 'copied' : 'not copied';
      setTimeout(function () { copyButton.textContent = 'copy link'; }, 1500);
    });
    focus();
  });

  return {
    element: bar,
    stillAfter: kStill,
    // The strip's chapters, once the player has read them.
    setUp() {
      if (!player.ready()) return;
      const last = player.last();
      const chapters = player.chapters();
      marks = chapters.map(function (c, i) {
        const end = i + 1 < chapters.length ? chapters[i + 1].frame : last + 1;
        const element = document.createElement('div');
        element.className = 'korvid-chapter';
        element.style.left = (100 * (c.frame - 1) / last) + '%';
        element.style.width = (100 * (end - c.frame) / last) + '%';
        const name = document.createElement('span');
        name.textContent = c.name;
        name.dataset.frame = c.frame;
        name.addEventListener('click', function (e) {
          e.stopPropagation();
          jump(c.frame);
        });
        element.appendChild(name);
        track.appendChild(element);
        return element;
      });
      track.addEventListener('click', function (e) {
        const r = track.getBoundingClientRect();
        const at = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width));
        jump(1 + Math.round(at * (last - 1)));
      });
    },
    // A movement: the overlays come back, and the bar too where it is wanted.
    stir,
    still: (now) => now - lastStir >= kStill,
    shown: () => shown,
    update(now) {
      const show = !kiosk && player.ready() && wanted && now - lastStir < kStill && playing();
      if (!show) wanted = wanted && now - lastStir < kStill;
      if (show !== shown) {
        shown = show;
        bar.classList.toggle('korvid-shown', show);
      }
      if (!show) return;
      const frame = screen.frameNumber();
      const paused = player.paused();
      const here = player.chapterAt(frame);
      const chapters = player.chapters();
      const last = player.last();
      progress.style.width = (100 * Math.max(0, frame - 1) / Math.max(1, last - 1)) + '%';
      marks.forEach((element, i) => element.classList.toggle('korvid-here', i === here));
      const seconds = Math.max(0, frame - 1) * kFrameSeconds;
      const minutes = Math.floor(seconds / 60);
      const rest = (seconds - minutes * 60).toFixed(1).padStart(4, '0');
      const chapter = chapters[here] ? chapters[here].name : '';
      position.textContent = `${minutes}:${rest} \u00b7 ${chapter} \u00b7 frame ${frame}`;
      pauseButton.textContent = paused ? '\u25b6' : '||';
      pauseButton.setAttribute('aria-label', paused ? 'play' : 'pause');
      const place = screen.place();
      bar.style.left = place.x + 'px';
      bar.style.width = place.width + 'px';
    },
  };
}
