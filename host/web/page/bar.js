// The player's bar at the bottom: the chapters on a strip (a chapter's name jumps to its start,
// the rest of the strip to the frame under the pointer; with the keyboard the strip is a slider),
// the pause, the position, the captions, a link to copy and full screen, each acting through the
// page's commands. It lies in the black below the picture where there is room, else over the
// picture's bottom edge, as wide as the picture; it comes with a movement, a tap or Tab, stays
// while a control of it has the focus, and goes when nothing moves.
/* exported createBar */
function createBar({ player, commands, screen, address, playing, kiosk, focus,
                     elements: { bar, track, marks, progress, pauseButton, position,
                                 copyButton } }) {
  const kStill = 2000;       // ms without a movement after which the bar goes and overlays fade
  const kSliderStep = 5;     // seconds an arrow key moves along the strip
  let lastStir = performance.now();
  let wanted = false;
  let shown = false;
  let chapterMarks = [];     // the chapters' elements on the strip
  let sliderFrame = -1;
  let aimed = null;          // the slider's last jump, until it is on screen: {frame, at}

  function stir(wantBar) {
    lastStir = performance.now();
    if (wantBar) wanted = true;
  }
  // After a control's click the keys go back to the show; after its keyboard press the focus
  // stays on it.
  function done(e) {
    if (e.detail !== 0) focus();
  }
  function jump(frame, e) {
    stir(true);
    commands.run('seekToFrame', frame);
    done(e);
  }
  function clock(frame) {
    const seconds = commands.seconds(frame);
    const minutes = Math.floor(seconds / 60);
    return `${minutes}:${(seconds - minutes * 60).toFixed(1).padStart(4, '0')}`;
  }
  function copyText(value) {
    const old = function () {
      const area = document.createElement('textarea');
      area.value = value;
      document.body.appendChild(area);
      area.select();
      let copied = false;
      try { copied = document.execCommand('copy'); } catch { /* not copied */ }
      area.remove();
      return copied;
    };
    if (navigator.clipboard && window.isSecureContext) {
      return navigator.clipboard.writeText(value).then(function () { return true; }, old);
    }
    return Promise.resolve(old());
  }

  pauseButton.addEventListener('click', function (e) {
    stir(true);
    commands.togglePause();
    done(e);
  });
  copyButton.addEventListener('click', function (e) {
    stir(true);
    copyText(address.link()).then(function (copied) {
      copyButton.textContent = copied ? 'copied' : 'not copied';
      setTimeout(function () { copyButton.textContent = 'copy link'; }, 1500);
    });
    done(e);
  });
  bar.addEventListener('focusin', function () { stir(true); });

  function update(now) {
    const focused = bar.contains(document.activeElement);
    const show = !kiosk && player.ready() && playing() &&
        ((wanted && now - lastStir < kStill) || focused);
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
    chapterMarks.forEach((element, i) => element.classList.toggle('korvid-here', i === here));
    const chapter = chapters[here] ? chapters[here].name : '';
    position.textContent = `${clock(frame)} \u00b7 ${chapter} \u00b7 frame ${frame}`;
    if (frame !== sliderFrame) {
      sliderFrame = frame;
      track.setAttribute('aria-valuenow', String(Math.max(1, frame)));
      track.setAttribute('aria-valuetext', `${clock(frame)}, ${chapter}, frame ${frame}`);
    }
    pauseButton.textContent = paused ? '\u25b6' : '||';
    pauseButton.setAttribute('aria-label', paused ? 'play' : 'pause');
    const place = screen.place();
    bar.style.left = place.x + 'px';
    bar.style.width = place.width + 'px';
  }

  return {
    element: bar,
    stillAfter: kStill,
    // The strip's chapters, once the player has read them.
    setUp() {
      if (!player.ready()) return;
      const last = player.last();
      const chapters = player.chapters();
      track.setAttribute('aria-valuemax', String(last));
      chapterMarks = chapters.map(function (c, i) {
        const end = i + 1 < chapters.length ? chapters[i + 1].frame : last + 1;
        const element = document.createElement('div');
        element.className = 'korvid-chapter';
        element.style.left = (100 * (c.frame - 1) / last) + '%';
        element.style.width = (100 * (end - c.frame) / last) + '%';
        const name = document.createElement('button');
        name.textContent = c.name;
        name.dataset.frame = c.frame;
        name.setAttribute('aria-label', `chapter ${i + 1}, ${c.name}, from ${clock(c.frame)}`);
        name.addEventListener('click', function (e) { jump(c.frame, e); });
        element.appendChild(name);
        marks.appendChild(element);
        return element;
      });
      track.addEventListener('click', function (e) {
        const r = track.getBoundingClientRect();
        const at = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width));
        jump(1 + Math.round(at * (last - 1)), e);
      });
      track.addEventListener('keydown', function (e) {
        const step = Math.round(kSliderStep / commands.frameSeconds);
        const shownFrame = screen.frameNumber();
        const now = performance.now();
        const from = aimed && aimed.frame !== shownFrame && now - aimed.at < 1000
          ? aimed.frame : shownFrame;
        const to = { ArrowRight: from + step, ArrowUp: from + step, ArrowLeft: from - step,
                     ArrowDown: from - step, Home: 1, End: last }[e.key];
        if (to === undefined) return;
        e.preventDefault();
        aimed = { frame: Math.min(last, Math.max(1, to)), at: now };
        jump(aimed.frame, e);
      });
    },
    // A movement: the overlays come back, and the bar too where it is wanted.
    stir,
    // The bar at once, for the keyboard's Tab to find its controls.
    reveal() {
      stir(true);
      update(performance.now());
    },
    still: (now) => now - lastStir >= kStill && !bar.contains(document.activeElement),
    shown: () => shown,
    update,
  };
}
