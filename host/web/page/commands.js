// The page's commands, one table: what the bar's controls do and what an embedding page asks
// for (page/embed.js speaks them over postMessage, under the same names). Each is an action
// (set, with the value given) or a question (get). Times are seconds from frame 1's retrace, as
// the bar and the chapters count them; the volume goes from 0 to 100.
/* exported createCommands */
function createCommands({ player, program, audio, frame, running, start }) {
  const kFrameSeconds = 1796 / 125875;
  const call = program.call;
  let asked = 0;             // a frame asked for before the show plays, taken once it does

  const seconds = (f) => Math.max(0, f - 1) * kFrameSeconds;
  // The show is in its picture and the player can act on it.
  const live = () => running() && player.ready() && call('playing') !== 0;
  const whole = (value) => Math.round(Number(value));
  function seekToFrame(target) {
    if (!player.ready() || !Number.isFinite(target)) return;
    const f = Math.min(player.last(), Math.max(1, target));
    if (live()) player.jump(f);
    else if (running()) asked = f;
  }

  const table = {
    play: { set() {
      start.release();
      if (live() && player.paused()) call('set_paused', 0);
    } },
    // Before the show plays, it starts held on its first frame.
    pause: { set() { if (running()) call('set_paused', 1); } },
    getPaused: { get: () => !live() || player.paused() },
    seekTo: { set: (s) => seekToFrame(1 + whole(Number(s) / kFrameSeconds)) },
    getCurrentTime: { get: () => seconds(frame()) },
    getDuration: { get: () => player.last() * kFrameSeconds },
    setLoop: { set: (on) => { call('set_loop', on && on !== 'false' ? 1 : 0); } },
    getLoop: { get: () => call('loop') !== 0 },
    mute: { set() { if (!audio.muted()) audio.toggleMute(); } },
    unmute: { set() { if (audio.muted()) audio.toggleMute(); } },
    // Muted too while the browser holds the sound back.
    getMuted: { get: () => audio.muted() || audio.held() },
    setVolume: { set: (v) => audio.setVolume((Number(v) || 0) / 100) },
    getVolume: { get: () => Math.round(audio.volume() * 100) },
    getFrame: { get: () => frame() },
    seekToFrame: { set: (f) => seekToFrame(whole(f)) },
    getChapters: { get: () => (player.chapters() || []).map(
      (c) => ({ name: c.name, frame: c.frame, seconds: seconds(c.frame) })) },
  };

  const commands = {
    names: () => Object.keys(table),
    has: (name) => Object.prototype.hasOwnProperty.call(table, name),
    isQuestion: (name) => Boolean(table[name] && table[name].get),
    // Runs an action, or answers a question.
    run(name, value) {
      const command = table[name];
      return command.get ? command.get() : command.set(value);
    },
    togglePause() { commands.run(table.getPaused.get() ? 'play' : 'pause'); },
    // Once a frame: a place asked for before the show played is taken as it does.
    update() {
      if (asked && live()) {
        player.jump(asked);
        asked = 0;
      }
    },
    seconds,
    frameSeconds: kFrameSeconds,
  };
  return commands;
}
