// Full screen, asked for and left by F11, Alt+Enter, a double click and the buttons. Where the
// browser gives none, the buttons go: in another page's iframe without the right to it they
// open the page at the frame on screen in a tab of its own, where full screen can be had, and
// the show here holds; on a phone's Safari there is nothing to offer.
/* exported createFullScreen */
function createFullScreen({ button, barButton, focus, changed, embedded, elsewhere }) {
  const fallback = () => !document.fullscreenEnabled && embedded;
  function toggle() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (document.documentElement.requestFullscreen && document.fullscreenEnabled) {
      document.documentElement.requestFullscreen().catch(function () {});
    } else if (fallback()) {
      elsewhere();
    }
  }
  for (const each of [button, barButton]) {
    each.addEventListener('click', function (e) {
      toggle();
      if (e.detail !== 0) focus();
    });
  }
  document.addEventListener('fullscreenchange', changed);
  return {
    toggle,
    // Whether the buttons have something to do.
    available: () => document.fullscreenEnabled || fallback(),
    // The buttons' names say what they do here; the bar's goes where there is nothing to do.
    setUp() {
      if (fallback()) {
        for (const each of [button, barButton]) {
          each.textContent = '\u2197';
          each.title = 'Open in a tab of its own, for full screen';
          each.setAttribute('aria-label', 'open in a tab of its own');
        }
      }
      if (!document.fullscreenEnabled && !fallback()) barButton.style.display = 'none';
    },
  };
}
