// The player's bar: the chapters on a strip, the pause, the position (a time that #t= takes
// back, the chapter, the frame), the sound and a link to copy. A press on the strip, or a drag
// along it (a finger's or the mouse's), shows the frame under the pointer as it moves and lands
// where it is let go; the chapters' names are marks, never targets of their own. The bar lies
// in the black below the picture where there is room, else in the black beside it (a phone
// held sideways), else over the picture's bottom edge, as wide as the picture; it comes with a
// movement and goes when nothing moves.
/* exported createBar */
function createBar({ player, screen, address, audio, playing, kiosk, focus,
                     elements: { bar, track, progress, pauseButton, position, copyButton,
                                 muteButton, volume } }) {
  const kStill = 2000;       // ms without a movement after which the bar goes and overlays fade
  const kSideWidth = 120;    // CSS pixels of black beside the picture that take the bar
  let lastStir = performance.now();
  let wanted = false;
  let shown = false;
  let marks = [];            // the chapters' elements on the strip
  let drag = null;           // the pointer pressed on the strip, and its frame

  function stir(wantBar) {
    lastStir = performance.now();
    if (wantBar) wanted = true;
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
  // The frame under a point of the strip.
  function frameAt(clientX) {
    const r = track.getBoundingClientRect();
    const at = Math.min(1, Math.max(0, (clientX - r.left) / Math.max(1, r.width)));
    return 1 + Math.round(at * (player.last() - 1));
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
  muteButton.addEventListener('click', function () {
    stir(true);
    audio.toggleMute();
    focus();
  });
  volume.addEventListener('input', function () {
    stir(true);
    audio.setVolume(Number(volume.value) / 100);
  });
  volume.addEventListener('change', focus);

  track.addEventListener('pointerdown', function (e) {
    if (e.button !== 0 || !player.ready() || !playing()) return;
    e.preventDefault();
    stir(true);
    track.setPointerCapture(e.pointerId);
    drag = { id: e.pointerId, frame: frameAt(e.clientX) };
    player.preview(drag.frame);
  });
  track.addEventListener('pointermove', function (e) {
    if (!drag || e.pointerId !== drag.id) return;
    stir(true);
    const frame = frameAt(e.clientX);
    if (frame === drag.frame) return;
    drag.frame = frame;
    player.preview(frame);
  });
  function letGo(e) {
    if (!drag || e.pointerId !== drag.id) return;
    // A drag the browser took over lands where the pointer last was.
    const frame = e.type === 'pointerup' ? frameAt(e.clientX) : drag.frame;
    drag = null;
    stir(true);
    player.endPreview(frame);
    focus();
  }
  track.addEventListener('pointerup', letGo);
  track.addEventListener('pointercancel', letGo);
  track.addEventListener('lostpointercapture', letGo);

  // Where the bar lies: below the picture, beside it, or over its bottom edge.
  function lay() {
    const place = screen.place();
    const below = innerHeight - (place.y + place.height);
    const side = innerWidth - (place.x + place.width);
    bar.classList.remove('korvid-side');
    bar.style.left = place.x + 'px';
    bar.style.width = place.width + 'px';
    // Beside it where the black there is wide (a quarter of the picture: a phone held
    // sideways, a wide window), not the narrow black of a 16:9 screen.
    if (below >= bar.offsetHeight || side < Math.max(kSideWidth, place.width / 4)) return;
    bar.classList.add('korvid-side');
    bar.style.left = (place.x + place.width) + 'px';
    bar.style.width = side + 'px';
  }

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
        element.appendChild(name);
        track.appendChild(element);
        return element;
      });
    },
    // A movement: the overlays come back, and the bar too where it is wanted.
    stir,
    still: (now) => now - lastStir >= kStill && !drag,
    shown: () => shown,
    dragging: () => drag !== null,
    update(now) {
      const show = !kiosk && player.ready() && (drag !== null ||
          (wanted && now - lastStir < kStill && playing()));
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
      const at = drag ? drag.frame : frame;
      progress.style.width = (100 * Math.max(0, at - 1) / Math.max(1, last - 1)) + '%';
      marks.forEach((element, i) => element.classList.toggle('korvid-here', i === here));
      const chapter = chapters[here] ? chapters[here].name : '';
      position.textContent =
          `${player.time(Math.max(1, frame))} \u00b7 ${chapter} \u00b7 frame ${frame}`;
      pauseButton.textContent = paused ? '\u25b6' : '||';
      pauseButton.setAttribute('aria-label', paused ? 'play' : 'pause');
      const quiet = audio.muted() || audio.volume() === 0;
      muteButton.textContent = quiet ? 'muted' : 'sound';
      muteButton.setAttribute('aria-pressed', audio.muted() ? 'true' : 'false');
      if (document.activeElement !== volume) volume.value = String(Math.round(audio.volume() * 100));
      lay();
    },
  };
}
