// Full screen, asked for and left by F11, Alt+Enter, a double click and the buttons; the bar's
// button goes where the browser gives no full screen (an iframe without the right, a phone's
// Safari).
/* exported createFullScreen */
function createFullScreen({ button, barButton, focus, changed }) {
  function toggle() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  }
  for (const each of [button, barButton]) {
    each.addEventListener('click', function () {
      toggle();
      focus();
    });
  }
  document.addEventListener('fullscreenchange', changed);
  return {
    toggle,
    // Hides the bar's button where there is no full screen to ask for.
    setUp() { if (!document.fullscreenEnabled) barButton.style.display = 'none'; },
  };
}
