// The music: a context at the mixing rate, so the device's samples play as they are, and blocks
// scheduled back to back on its clock, in step with the frames on the page's clock; its volume
// and mute, which every run keeps. The program reaches it as Module.korvidAudio.
/* exported createAudio */
function createAudio({ showHint }) {
  const Context = window.AudioContext || window.webkitAudioContext;
  let sound = null;
  let probe;                 // for tests, from the first start on
  let volume = 1;            // 0 to 1
  let muted = false;
  function applyVolume() {
    // The ear hears loudness about as the square of the gain.
    if (sound) sound.gain.gain.value = muted ? 0 : volume * volume;
  }

  const audio = {
    present() { return !!Context; },
    start(rate, origin) {
      let context;
      try { context = new Context({ sampleRate: rate }); } catch { return false; }
      const gain = context.createGain();
      const analyser = context.createAnalyser();
      analyser.fftSize = 2048;
      gain.connect(analyser);
      analyser.connect(context.destination);
      sound = { context, gain, rate, origin, played: 0,
                anchor: 0, scheduled: 0, anchored: false, paused: false, anchors: 0 };
      applyVolume();
      // The seconds of music that have reached the output by now.
      const heard = () => {
        const s = sound;
        if (!s || !s.anchored) return null;
        const at = audio.contextTime(performance.now());
        return (s.anchorSample + (at - s.anchor) * s.rate) / s.rate;
      };
      // And how often the blocks had to start afresh (the first start, and each time the page
      // fell behind).
      const starts = () => (sound ? sound.anchors : 0);
      probe = { context, analyser, heard, starts };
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
    // The samples to push now (negative: that many passed over unheard).
    wanted() {
      if (!sound || sound.paused) return 0;
      const s = sound;
      const c = s.context;
      const now = performance.now();
      // A browser that has seen no click or key yet holds the sound back until it does.
      showHint(c.state === 'suspended' && now - s.origin > 1000);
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
        const want = audio.contextTime(s.origin + s.played / s.rate * 1000);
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
      showHint(false);
      if (!sound) return;
      sound.context.close().catch(function () {});
      sound = null;
    },
    // The page's volume (0 to 1) and its mute, for every context; the music goes on unheard,
    // in step, while muted.
    volume: () => volume,
    muted: () => muted,
    setVolume(value) {
      volume = Math.min(1, Math.max(0, value));
      if (volume > 0) muted = false;
      applyVolume();
    },
    toggleMute() {
      muted = !muted;
      applyVolume();
    },
    // True while the browser holds the music back until a click or a key.
    held: () => Boolean(sound && !sound.paused && sound.context.state === 'suspended'),
    // For tests: the context, its analyser, the music heard and the blocks' starts.
    probe: () => probe,
  };
  return audio;
}
