// The show held on its first frame until the viewer goes on: where its flashes break the rule
// of three a second (a line says where, from the page's first moment, before the questions), on
// a system that asks for reduced motion (a line says so), and in another page that did not ask
// it to play by itself (?autoplay). One button goes on; so do any key, the bar's play and the
// embedding page's play. ?kiosk holds for nothing, nor does a test's virtual run.
/* exported createStart */
function createStart({ program, player, play, graphics, holds: { embedded, reduced },
                       elements: { notice, button } }) {
  let flashes = [];          // the stretches over the rule: {first, last, start, end}
  let holding = false;
  let held = false;          // the show stands on its first frame

  const clock = (s) => Math.floor(s / 60) + ':' + String(Math.floor(s % 60)).padStart(2, '0');
  function say(line) {
    notice.textContent = line;
    notice.style.display = line ? 'block' : 'none';
    if (!line) return;
    // One line, however narrow the page.
    notice.style.fontSize = '';
    const fits = notice.clientWidth / Math.max(1, notice.scrollWidth);
    if (fits < 1) notice.style.fontSize = Math.max(8, Math.floor(14 * fits * 10) / 10) + 'px';
  }
  function release() {
    holding = false;
    held = false;
    say('');
    button.style.display = 'none';
  }
  button.addEventListener('click', function () { play(); });

  return {
    // Once the program runs: the flash check's stretches, and whether the show is to wait.
    setUp() {
      if (program.has('flashes')) {
        try { flashes = JSON.parse(program.string(program.call('flashes'))); } catch { /* none */ }
      }
      holding = flashes.length > 0 || reduced || embedded;
      if (flashes.length > 0) {
        const where = flashes.map((f) => clock(f.start) + ' to ' + clock(f.end)).join(', ');
        say('Warning: this show flashes more than three times a second at ' + where +
            ', which can trigger seizures.');
        button.textContent = 'go on';
        button.style.display = 'block';
      }
    },
    // The show's picture is up: it stands on its first frame while the page holds it.
    showing() {
      if (!holding || held) return;
      held = true;
      program.call('set_paused', 1);
      if (!flashes.length && reduced) {
        say('Paused: this system asks for reduced motion. Press play, or any key, to start.');
      }
      if (!flashes.length) button.textContent = 'play';
      button.style.display = 'block';
    },
    release,
    // Once a frame: a key that ended the pause went on too. Over the picture the line is at the
    // top; over the text screen at the bottom, above the line under it, clear of the questions.
    update() {
      if (held && !player.paused()) release();
      notice.classList.toggle('korvid-low', !graphics());
    },
    holding: () => holding,
  };
}
