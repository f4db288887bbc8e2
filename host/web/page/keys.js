// The keyboards: F11 and Alt+Enter for full screen and F10 for the next look, as in the window;
// Tab for the page's controls (it brings the bar), and Enter and Space for the control that has
// the focus (the arrows, Home and End too on the strip's slider); every other key to the show,
// by its place on the keyboard. A keyboard that names characters, not keys (a phone's), gives
// no place for a key: Enter and Backspace are known by name, a character is typed by the key
// that gives it; what a phone's keyboard types into the hidden field goes to the show character
// by character.
/* exported createKeys */
function createKeys({ program, screen, audio, fullScreen, running, again, field, onTab }) {
  const kNamedKeys = { Enter: 'Enter', Backspace: 'Backspace', Escape: 'Escape', ' ': 'Space' };
  const kSliderKeys = ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End'];
  const character = (c) => program.call('character', c.charCodeAt(0)) !== 0;
  // A key that the control with the focus takes for itself.
  function controlKey(e) {
    const control = e.target instanceof Element && e.target !== field &&
        e.target.closest('button, [role="slider"]');
    if (!control) return false;
    if (e.key === 'Enter' || e.key === ' ') return true;
    return control.getAttribute('role') === 'slider' && kSliderKeys.includes(e.key);
  }

  window.addEventListener('keydown', function (e) {
    audio.gesture();
    if (e.code === 'F11' || (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter'))) {
      e.preventDefault();
      if (!e.repeat) fullScreen.toggle();
      return;
    }
    if (e.code === 'F10') {  // the next look, as in the window
      e.preventDefault();
      if (!e.repeat && program.started()) {
        console.info('korvid: look ' + program.string(program.call('look_next')));
        screen.invalidate();
      }
      return;
    }
    if (e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey) {
      onTab();
      return;
    }
    if (!running() || e.target === again || controlKey(e)) return;
    let code = e.code;
    const key = e.key || '';
    if (!code && key.length === 1 && !kNamedKeys[key]) {
      if (character(key)) e.preventDefault();
      return;
    }
    if (!code) code = kNamedKeys[key] || '';
    const modifiers = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
        (e.getModifierState('CapsLock') ? 8 : 0) | (e.getModifierState('NumLock') ? 16 : 0) |
        (e.repeat ? 32 : 0);
    if (program.key(code, modifiers)) e.preventDefault();
  }, true);

  // The hidden field keeps two blanks, so that a Backspace always has one to rub out.
  const kTyped = '  ';
  let composing = false;
  field.value = kTyped;
  function takeTyped() {
    const value = field.value;
    let same = 0;
    while (same < value.length && same < kTyped.length && value[same] === kTyped[same]) ++same;
    if (running()) {
      for (let i = same; i < kTyped.length; ++i) program.key('Backspace');
      for (const c of value.slice(same)) {
        if (c === '\n') program.key('Enter');
        else character(c);
      }
    }
    field.value = kTyped;
    field.setSelectionRange(kTyped.length, kTyped.length);
  }
  field.addEventListener('compositionstart', function () { composing = true; });
  field.addEventListener('compositionend', function () { composing = false; takeTyped(); });
  field.addEventListener('input', function (e) { if (!composing && !e.isComposing) takeTyped(); });

  return {
    // The phone's keyboard comes up with the field's focus, and goes with it.
    showKeyboard() { field.focus(); },
    hideKeyboard() { field.blur(); },
  };
}
