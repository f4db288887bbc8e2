// Captions of the show's texts (the title lines, the greetings, the credits), timed to the frames
// of the run without keys as the program gives them (korvid_captions, JSON): the one of the
// frame on screen goes into a live region that a screen reader reads as it appears and, with
// ?captions or the bar's CC button, shows under the picture (over its bottom edge where the black
// below leaves no room), above the bar.
/* exported createCaptions */
function createCaptions({ program, screen, bar, on, elements: { live, shown, button } }) {
  const kGap = 4;            // CSS pixels between the picture, the captions and the bar
  let cues = [];             // {first, last, text}, in order
  let showing = Boolean(on);
  let current = null;        // the cue of the frame on screen
  let layout = '';

  // The cue of a frame, by halves.
  function cueAt(frame) {
    let lo = 0;
    let hi = cues.length - 1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (cues[mid].last < frame) lo = mid + 1;
      else if (cues[mid].first > frame) hi = mid - 1;
      else return cues[mid];
    }
    return null;
  }
  function setShowing(value) {
    showing = value;
    button.setAttribute('aria-pressed', String(showing));
    layout = '';
  }
  button.addEventListener('click', function () { setShowing(!showing); });

  function place() {
    const visible = showing && current !== null && screen.graphics();
    shown.style.display = visible ? 'block' : 'none';
    if (!visible) return;
    const p = screen.place();
    const barTop = bar.shown() ? bar.element.getBoundingClientRect().top : innerHeight;
    const key = [p.x, p.y, p.width, p.height, barTop, current.text].join(',');
    if (key === layout) return;
    layout = key;
    const size = Math.round(Math.max(12, Math.min(28, p.height / 22)));
    shown.style.fontSize = size + 'px';
    shown.style.left = p.x + 'px';
    shown.style.width = p.width + 'px';
    const height = shown.offsetHeight;
    const below = p.y + p.height;
    // In the black under the picture where it fits, else over the picture's bottom edge.
    const top = barTop - below >= height + 2 * kGap ? below + kGap
      : Math.min(below, barTop) - kGap - height;
    shown.style.top = Math.max(0, top) + 'px';
  }

  return {
    // Once the program runs: the cues, and the bar's button where there are any.
    setUp() {
      if (program.has('captions')) {
        try {
          cues = JSON.parse(program.string(program.call('captions')))
            .map((c) => ({ first: c.first, last: c.last, text: String(c.text) }));
        } catch { cues = []; }
      }
      button.style.display = cues.length ? '' : 'none';
      setShowing(showing);
    },
    // Once a frame.
    update(frame) {
      const cue = screen.graphics() ? cueAt(frame) : null;
      if (cue !== current) {
        current = cue;
        live.textContent = cue ? cue.text.replace(/\n/g, ' ') : '';
        shown.textContent = '';
        if (cue) {
          // On a dark band of its own, readable over the picture.
          const band = document.createElement('span');
          band.textContent = cue.text;
          shown.appendChild(band);
        }
        layout = '';
      }
      place();
    },
    showing: () => showing,
  };
}
