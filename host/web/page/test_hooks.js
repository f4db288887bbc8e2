// What the page's tests read of it, on window: the frame on screen (korvidFrame, set as each
// frame comes), the text screen as text and where its rows are, the vga look against the CPU's
// drawing (and a hold of the look, which then never turns to sharp), which look drew, and the
// music.
/* exported createTestHooks */
function createTestHooks({ program, screen, look, audio }) {
  const readOnly = (name, get) =>
    Object.defineProperty(window, name, { get, configurable: true, enumerable: true });
  window.korvidFrame = 0;
  // The text screen's 25 rows, trailing blanks and blank last rows left out.
  window.korvidScreenText = function () {
    const rows = [];
    for (let r = 0; r < 25; ++r) rows.push(program.string(program.call('text_row', r)));
    while (rows.length && rows[rows.length - 1] === '') rows.pop();
    return rows.join('\n');
  };
  window.korvidTextRow = (r) => screen.textRow(r);
  window.korvidLookCheck = () => look.check(screen.sharpPlace, window.korvidFrame);
  window.korvidHoldLook = () => look.hold();
  readOnly('korvidLookDrawn', () => screen.lookDrawn());
  readOnly('korvidAudio', () => audio.probe());
  return {
    frame(number) { window.korvidFrame = number; },
  };
}
