// The player's calls, where the page has them: the chapters (name and first frame), the last
// frame, the pause, the jumps, the moment on screen and the drag's pictures.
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
    // A moment of a fragment (t=PLACE&keys=LIST): a jump there with its keys; false where the
    // fragment names none.
    jumpMoment: (fragment) =>
      program.withString(fragment, (p) => call('jump_moment', p)) !== 0,
    // The keys the show took before the frame on screen, as keys= takes them ('' for none).
    momentKeys: () => program.string(call('moment_keys')),
    // A frame's time as M:SS.ss, which #t= takes back to it.
    time: (frame) => program.string(call('show_time', frame)),
    // A drag: the frame under the pointer; let go there.
    preview(frame) { call('preview', frame); },
    endPreview(frame) { call('preview_end', frame); },
    previewing: () => call('previewing') !== 0,
  };
}
