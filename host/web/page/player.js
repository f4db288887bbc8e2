// The player's calls, where the page has them: the chapters (name and first frame), the last
// frame, the pause and the jumps.
/* exported createPlayer */
function createPlayer(program) {
  const call = program.call;
  let chapters = null;
  let last = 0;
  return {
    // Reads the chapters once the program runs; false where the page has no player.
    setUp() {
      if (!program.has('chapter_count') || !program.has('jump')) return false;
      last = call('last_frame');
      const list = [];
      const count = call('chapter_count');
      for (let i = 0; i < count; ++i) {
        const name = program.string(call('chapter_name', i));
        list.push({ name, frame: call('chapter_frame', i) });
      }
      chapters = list;
      return true;
    },
    ready: () => chapters !== null,
    chapters: () => chapters,
    last: () => last,
    chapterAt: (frame) => call('chapter_at', frame),
    paused: () => call('paused') !== 0,
    togglePause() { call('set_paused', call('paused') ? 0 : 1); },
    // Whether the show plays on: true where the page has no player.
    playing: () => chapters === null || call('playing') !== 0,
    jump(frame) { call('jump', frame); },
    // The frame a #t= or ?start= value names, 0 where it names none.
    parseStart: (value) => program.withString(value, (p) => call('parse_start', p)),
  };
}
