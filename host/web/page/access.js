// The page for a screen reader and a keyboard: the canvas named (a picture, labelled with the
// chapter on screen, or the text screen), the text screen's lines read out as they appear, and
// the choices of the question being asked as buttons over their rows, which Tab reaches and
// Enter answers as a tap does.
/* exported createAccess */
function createAccess({ screen, player, program, running, focus, hideKeyboard,
                        elements: { canvas, choices, log } }) {
  const kSettle = 300;       // ms the text screen stays unchanged before its new lines are read
  const kKeptLines = 12;
  let label = '';
  let generation = -1;
  let changedAt = 0;
  let spoken = [];           // the rows as last read out
  let choiceKey = '';        // the choices shown, as rows and texts
  let placed = '';           // where they were put
  let wasReading = false;

  function setLabel(text) {
    if (text === label) return;
    label = text;
    canvas.setAttribute('aria-label', text);
  }
  const rows = () => {
    const all = [];
    for (let r = 0; r < 25; ++r) all.push(program.string(program.call('text_row', r)));
    return all;
  };
  // The lines that are new since the screen was last read, into the log.
  function speak() {
    const shown = rows();
    const fresh = shown.filter((row, r) => row.trim() !== '' && row !== spoken[r]);
    spoken = shown;
    for (const line of fresh) {
      const item = document.createElement('p');
      item.textContent = line;
      log.appendChild(item);
    }
    while (log.childElementCount > kKeptLines) log.firstElementChild.remove();
  }

  // The question's choices as buttons over their rows.
  function showChoices(shown, reading) {
    const list = [];
    if (reading) {
      for (let r = 0; r < 25; ++r) {
        if (program.call('choice_row', r)) list.push({ row: r, text: shown[r] });
      }
    }
    const key = list.map((c) => c.row + ':' + c.text).join('|');
    if (key === choiceKey) return;
    const hadFocus = choices.contains(document.activeElement);
    choiceKey = key;
    placed = '';
    choices.textContent = '';
    const question = reading ? shown.filter((row) => /\?$/.test(row)).pop() : '';
    if (question) choices.setAttribute('aria-label', question);
    else choices.removeAttribute('aria-label');
    for (const c of list) {
      const button = document.createElement('button');
      button.className = 'korvid-choice';
      button.textContent = c.text;
      button.dataset.row = c.row;
      button.addEventListener('click', function (e) {
        if (program.call('tap_row', c.row)) hideKeyboard();
        if (e.detail !== 0) focus();
      });
      choices.appendChild(button);
    }
    if (hadFocus && choices.firstElementChild) choices.firstElementChild.focus();
    else if (hadFocus) focus();
  }
  function placeChoices() {
    const where = innerWidth + 'x' + innerHeight + ':' + choiceKey;
    if (where === placed) return;
    placed = where;
    for (const button of choices.children) {
      const r = screen.textRow(Number(button.dataset.row));
      Object.assign(button.style, { left: r.x + 'px', top: r.y + 'px', width: r.width + 'px',
                                    height: r.height + 'px' });
    }
  }

  return {
    // Once a frame, after the screen is drawn.
    update(now) {
      if (!program.started()) return;
      if (screen.graphics()) {
        const chapters = player.chapters();
        const here = chapters ? chapters[player.chapterAt(screen.frameNumber())] : null;
        setLabel('Out of Orbit, the show' + (here ? ': ' + here.name : ''));
      } else {
        setLabel('Out of Orbit, the text screen');
      }
      const current = program.call('text_generation');
      const reading = running() && !screen.graphics() && program.call('reading') !== 0;
      if (current !== generation || reading !== wasReading) {
        if (current !== generation) changedAt = now;
        generation = current;
        wasReading = reading;
        showChoices(rows(), reading);
      }
      if (changedAt && now - changedAt >= kSettle) {
        speak();
        changedAt = 0;
      }
      placeChoices();
    },
  };
}
