// The page around the show: the canvas with the sharp scaling, the keys, full screen, the page
// hidden and shown, the sound through Web Audio, and a failure in one line.
(function () {
  'use strict';
  const screen = document.getElementById('korvid-screen');
  const picture = document.getElementById('korvid-picture');
  const text = document.getElementById('korvid-text');
  const message = document.getElementById('korvid-message');
  const again = document.getElementById('korvid-again');
  const fullButton = document.getElementById('korvid-fullscreen');
  const hint = document.getElementById('korvid-hint');
  const big = document.createElement('canvas');  // the picture enlarged by whole factors
  const pictureContext = picture.getContext('2d');
  const textContext = text.getContext('2d');
  let graphics = false;
  let dirty = true;
  let running = false;
  let textGeneration = -1;
  let blinkOn = true;
  let layoutBuffer = 0;
  let keyBuffer = 0;

  window.korvidFrame = 0;
  // The text screen as text: its 25 rows, trailing blanks and blank last rows left out.
  window.korvidScreenText = function () {
    const rows = [];
    for (let r = 0; r < 25; ++r) rows.push(UTF8ToString(_korvid_text_row(r)));
    while (rows.length && rows[rows.length - 1] === '') rows.pop();
    return rows.join('\n');
  };

  function fail(line) {
    message.textContent = 'korvid: ' + line;
    message.style.display = 'block';
    running = false;
  }

  Module.onAbort = function (what) { fail('the show could not run (' + what + ')'); };
  Module.print = function (line) { console.info(line); };
  Module.printErr = function (line) { console.info(line); };

  function pixels(ptr, width, height) {
    return new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, width * height * 4),
                         width, height);
  }

  Module.korvidPage = {
    showGraphics(on) { graphics = on; dirty = true; },
    textChanged() { dirty = true; },
    frame(ptr, frame) {
      // The source canvas always holds the frame that korvidFrame names.
      pictureContext.putImageData(pixels(ptr, 320, 400), 0, 0);
      window.korvidFrame = frame;
      dirty = true;
    },
    finished(code, capture) {
      running = false;
      if (capture) {
        document.title = code === 0 ? 'korvid: done' : 'korvid: exit ' + code;
      } else {
        again.style.display = 'block';
        again.focus();
      }
      dirty = true;
    },
  };

  // The sharp scaling of the window: nearest to a whole multiple, then smoothly down to the
  // largest 4:3 rectangle of the page, black around it.
  function compose() {
    const dpr = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(screen.clientWidth * dpr));
    const height = Math.max(1, Math.round(screen.clientHeight * dpr));
    if (screen.width !== width || screen.height !== height) {
      screen.width = width;
      screen.height = height;
    }
    if (!layoutBuffer) layoutBuffer = _malloc(24);
    _korvid_layout(width, height, layoutBuffer);
    const l = HEAP32.subarray(layoutBuffer >> 2, (layoutBuffer >> 2) + 6);
    const source = graphics ? picture : text;
    const fx = graphics ? l[4] : Math.max(1, Math.ceil(l[2] / source.width));
    const fy = l[5];
    if (big.width !== source.width * fx || big.height !== source.height * fy) {
      big.width = source.width * fx;
      big.height = source.height * fy;
    }
    const b = big.getContext('2d');
    b.imageSmoothingEnabled = false;
    b.drawImage(source, 0, 0, big.width, big.height);
    const s = screen.getContext('2d');
    s.fillStyle = '#000';
    s.fillRect(0, 0, width, height);
    s.imageSmoothingEnabled = true;
    s.imageSmoothingQuality = 'high';
    s.drawImage(big, l[0], l[1], l[2], l[3]);
  }

  function animate(time) {
    requestAnimationFrame(animate);
    if (!Module.calledRun) return;
    const blink = Math.floor(time / 228) % 2 === 0;  // the cursor blinks every 16 frames
    const generation = _korvid_text_generation();
    if (generation !== textGeneration || blink !== blinkOn) {
      textGeneration = generation;
      blinkOn = blink;
      textContext.putImageData(pixels(_korvid_text(blink ? 1 : 0), 640, 400), 0, 0);
      if (!graphics) dirty = true;
    }
    if (dirty) {
      dirty = false;
      compose();
    }
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  }

  window.addEventListener('keydown', function (e) {
    Module.korvidAudio.gesture();
    if (e.code === 'F11' || (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter'))) {
      e.preventDefault();
      if (!e.repeat) toggleFullScreen();
      return;
    }
    if (!running || e.target === again) return;
    const modifiers = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
        (e.getModifierState('CapsLock') ? 8 : 0) | (e.getModifierState('NumLock') ? 16 : 0) |
        (e.repeat ? 32 : 0);
    if (!keyBuffer) keyBuffer = _malloc(64);
    stringToUTF8(e.code, keyBuffer, 64);
    if (_korvid_key(keyBuffer, modifiers)) e.preventDefault();
  }, true);
  screen.addEventListener('dblclick', toggleFullScreen);
  fullButton.addEventListener('click', function () { toggleFullScreen(); screen.focus(); });
  document.addEventListener('fullscreenchange', function () { dirty = true; });
  window.addEventListener('resize', function () { dirty = true; });
  window.addEventListener('pointerdown', function () { Module.korvidAudio.gesture(); });
  document.addEventListener('visibilitychange', function () {
    if (Module.calledRun) _korvid_visibility(document.hidden ? 1 : 0);
  });
  again.addEventListener('click', function () { location.reload(); });

  // The music: a context at the mixing rate, so the device's samples play as they are, and
  // blocks scheduled back to back on its clock, in step with the frames on the page's clock.
  const Audio = window.AudioContext || window.webkitAudioContext;
  let sound = null;
  Module.korvidAudio = {
    present() { return !!Audio; },
    start(rate, origin) {
      let context;
      try { context = new Audio({ sampleRate: rate }); } catch (e) { return false; }
      const gain = context.createGain();
      const analyser = context.createAnalyser();
      analyser.fftSize = 2048;
      gain.connect(analyser);
      analyser.connect(context.destination);
      sound = { context, gain, rate, origin, played: 0,
                anchor: 0, scheduled: 0, anchored: false, paused: false, anchors: 0 };
      // For tests: the seconds of music that have reached the output by now.
      const heard = () => {
        const s = sound;
        if (!s || !s.anchored) return null;
        const at = Module.korvidAudio.contextTime(performance.now());
        return (s.anchorSample + (at - s.anchor) * s.rate) / s.rate;
      };
      // And how often the blocks had to start afresh (the first start, and each time the
      // page fell behind).
      const starts = () => (sound ? sound.anchors : 0);
      window.korvidAudio = { context, analyser, heard, starts };
      if (context.state !== 'running') context.resume().catch(function () {});
      return true;
    },
    gesture() {
      if (sound && !sound.paused && sound.context.state === 'suspended') {
        sound.context.resume().catch(function () {});
      }
    },
    // The context's time at which a moment of the page's clock is heard.
    contextTime(at) {
      const c = sound.context;
      const stamp = c.getOutputTimestamp ? c.getOutputTimestamp() : null;
      if (stamp && stamp.performanceTime > 0) {
        return stamp.contextTime + (at - stamp.performanceTime) / 1000;
      }
      return c.currentTime + (at - performance.now()) / 1000;
    },
    wanted() {
      if (!sound || sound.paused) return 0;
      const s = sound;
      const c = s.context;
      const now = performance.now();
      // A browser that has seen no click or key yet holds the sound back until it does.
      hint.style.display = c.state === 'suspended' && now - s.origin > 1000 ? 'block' : 'none';
      if (c.state !== 'running') {
        // Not heard yet: the music goes on unheard, in step with the pictures.
        s.anchored = false;
        const due = Math.floor((now - s.origin) / 1000 * s.rate) - s.played;
        if (due <= 0) return 0;
        s.played += due;
        return -due;
      }
      const earliest = c.currentTime + 0.01;
      if (!s.anchored || s.anchor + s.scheduled / s.rate < c.currentTime) {
        const want = this.contextTime(s.origin + s.played / s.rate * 1000);
        if (want < earliest) {
          // Samples whose moment has passed are passed over.
          const late = Math.ceil((earliest - want) * s.rate);
          s.played += late;
          return -late;
        }
        s.anchor = Math.ceil(want * s.rate) / s.rate;
        s.anchorSample = s.played;
        s.anchors += 1;
        s.scheduled = 0;
        s.anchored = true;
      }
      const ahead = c.currentTime + 0.12 - (s.anchor + s.scheduled / s.rate);
      return ahead > 0 ? Math.floor(ahead * s.rate) : 0;
    },
    push(ptr, count) {
      const s = sound;
      const buffer = s.context.createBuffer(1, count, s.rate);
      const data = buffer.getChannelData(0);
      for (let i = 0; i < count; ++i) data[i] = (HEAPU8[ptr + i] - 128) / 128;
      const node = s.context.createBufferSource();
      node.buffer = buffer;
      node.connect(s.gain);
      node.start(s.anchor + s.scheduled / s.rate);
      s.scheduled += count;
      s.played += count;
    },
    pause() {
      if (!sound) return;
      sound.paused = true;
      sound.context.suspend().catch(function () {});
    },
    resume(ms) {
      if (!sound) return;
      sound.paused = false;
      sound.origin += ms;
      sound.context.resume().catch(function () {});
    },
    stop() {
      hint.style.display = 'none';
      if (!sound) return;
      sound.context.close().catch(function () {});
      sound = null;
    },
  };

  Module.onRuntimeInitialized = function () { running = true; screen.focus(); };
  window.addEventListener('error', function (e) { fail(String(e.message || e)); });
  requestAnimationFrame(animate);
})();
