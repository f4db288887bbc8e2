// The player's bar: the chapters on a strip, the pause, the position (a time that #t= takes
// back, the chapter, the frame), the sound and its volume, the captions, a link to copy and full
// screen, each acting through the page's commands. A press on the strip, or a drag along it (a
// finger's or the mouse's), shows the frame under the pointer as it moves and lands where it is
// let go; the chapters' names there are marks that a pointer passes through to the strip, and
// buttons to their starts for the keyboard, for which the strip is a slider. The bar lies in the
// black below the picture where there is room, else in the black beside it where that is wide (a
// phone held sideways), else over the picture's bottom edge, as wide as the picture; it comes
// with a movement, a tap or Tab, stays while a control of it has the focus or a drag goes on,
// and goes when nothing moves.
/* exported createBar */
function createBar({ player, commands, screen, address, audio, playing, kiosk, focus,
                     elements: { bar, track, marks, progress, pauseButton, position,
                                 copyButton, muteButton, volume } }) {
  const kStill = 2000;       // ms without a movement after which the bar goes and overlays fade
  const kSliderStep = 5;     // seconds an arrow key moves along the strip
  const kSideWidth = 120;    // CSS pixels of black beside the picture that take the bar
  let lastStir = performance.now();
  let wanted = false;
  let shown = false;
  let chapterMarks = [];     // the chapters' elements on the strip
  let sliderFrame = -1;
  let aimed = null;          // the slider's last jump, until it is on screen: {frame, at}
  let drag = null;           // the pointer pressed on the strip, and the frame under it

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
  // The time of a frame as M:SS.ss, which #t= takes back to it.
  const clock = (frame) => player.time(Math.max(1, frame));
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
  // The frame under a point of the strip.
  function frameAt(clientX) {
    const r = track.getBoundingClientRect();
    const at = Math.min(1, Math.max(0, (clientX - r.left) / Math.max(1, r.width)));
    return 1 + Math.round(at * (player.last() - 1));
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
  muteButton.addEventListener('click', function (e) {
    stir(true);
    commands.run(audio.muted() ? 'unmute' : 'mute');
    done(e);
  });
  volume.addEventListener('input', function () {
    stir(true);
    commands.run('setVolume', Number(volume.value));
  });
  bar.addEventListener('focusin', function () { stir(true); });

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

  function update(now) {
    const focused = bar.contains(document.activeElement);
    const show = !kiosk && player.ready() && (drag !== null ||
        (playing() && ((wanted && now - lastStir < kStill) || focused)));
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
    muteButton.setAttribute('aria-pressed', audio.muted() ? 'true' : 'false');
    if (document.activeElement !== volume) volume.value = String(Math.round(audio.volume() * 100));
    lay();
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
        // Pressed by the keyboard; a pointer passes through the name to the strip.
        name.addEventListener('click', function (e) { jump(c.frame, e); });
        element.appendChild(name);
        marks.appendChild(element);
        return element;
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
    still: (now) => now - lastStir >= kStill && !bar.contains(document.activeElement) && !drag,
    shown: () => shown,
    dragging: () => drag !== null,
    update,
  };
}
