// Taps and clicks. On the text screen a choice of the question answers it; elsewhere there a
// tap brings up the phone's keyboard while a line is read. On the picture a tap is a key press;
// outside it, or held, it shows the bar. A mouse's movement stirs the overlays and the bar, its
// double click is full screen.
/* exported attachTouch */
function attachTouch({ canvas, screen, program, bar, keys, fullScreen, audio, running,
                      playing }) {
  const kLongPress = 500;    // ms
  let lastPointer = 'mouse';
  let press = null;          // the touch that is down

  function tapped(x, y) {
    if (!running()) return;
    if (!screen.graphics()) {
      const row = screen.rowAt(x, y);
      if (row >= 0 && program.call('tap_row', row)) {
        keys.hideKeyboard();
      } else if (program.call('reading')) {
        keys.showKeyboard();
      }
      return;
    }
    if (screen.inside(x, y) && playing()) {
      program.key('Space');
    } else {
      bar.stir(true);
    }
  }
  canvas.addEventListener('pointerdown', function (e) {
    lastPointer = e.pointerType;
    if (e.pointerType !== 'touch' || !e.isPrimary) return;
    // No mouse events follow: they would take the focus from the phone's keyboard.
    e.preventDefault();
    bar.stir(false);
    if (press) clearTimeout(press.timer);
    press = { x: e.clientX, y: e.clientY, moved: false, long: false,
              timer: setTimeout(function () {
                if (press && !press.moved) { press.long = true; bar.stir(true); }
              }, kLongPress) };
  });
  canvas.addEventListener('pointermove', function (e) {
    if (!press || e.pointerType !== 'touch') return;
    if (Math.hypot(e.clientX - press.x, e.clientY - press.y) > 12) press.moved = true;
  });
  canvas.addEventListener('pointerup', function (e) {
    if (e.pointerType !== 'touch') {
      if (e.button === 0 && !screen.graphics() && running()) {
        const row = screen.rowAt(e.clientX, e.clientY);
        if (row >= 0) program.call('tap_row', row);
      }
      return;
    }
    if (!press || !e.isPrimary) return;
    clearTimeout(press.timer);
    const p = press;
    press = null;
    if (!p.long && !p.moved) tapped(p.x, p.y);
  });
  canvas.addEventListener('pointercancel', function () {
    if (press) clearTimeout(press.timer);
    press = null;
  });
  canvas.addEventListener('dblclick', function () {
    if (lastPointer === 'mouse') fullScreen.toggle();
  });
  canvas.addEventListener('contextmenu', function (e) {
    if (lastPointer === 'touch') e.preventDefault();
  });
  window.addEventListener('pointermove', function (e) {
    if (e.pointerType === 'mouse') bar.stir(true);
  });
  window.addEventListener('pointerdown', function () { audio.gesture(); });
}
