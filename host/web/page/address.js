// The page's address: while the show is paused it names the frame on screen, so that it can be
// shared; a #t= put into it jumps there; the link the bar copies; and the address without the
// parameters the show could not take, which the page offers after naming them.
/* exported createAddress */
function createAddress({ player, running, frame }) {
  let written = null;        // the #t= this page wrote while paused

  function setHash(hash) {
    const address = location.pathname + location.search + hash;
    try {
      history.replaceState(history.state, '', address);
    } catch {
      location.replace(hash || '#');
    }
  }
  window.addEventListener('hashchange', function () {
    const m = /^#t=(.+)$/.exec(location.hash);
    if (!m || !player.ready() || location.hash === written) return;
    let target = m[1];
    try { target = decodeURIComponent(target); } catch { /* as given */ }
    const at = player.parseStart(target);
    if (at > 0) player.jump(at);
  });

  return {
    // Once a frame: the frame on screen in the address while paused, and out of it after.
    follow() {
      if (!player.ready()) return;
      const paused = running() && player.paused();
      const shown = frame();
      if (paused && shown > 0) {
        const hash = '#t=' + shown;
        if (location.hash !== hash) setHash(hash);
        written = hash;
      } else if (written !== null) {
        if (location.hash === written) setHash('');
        written = null;
      }
    },
    link: () => location.href.split('#')[0] + '#t=' + frame(),
    // A parameter of the address ("name=value", or "#..." for the fragment) as a button names it.
    named(pair) {
      let name = pair;
      try { name = decodeURIComponent(pair.replace(/\+/g, ' ')); } catch { /* as given */ }
      return name.length > 24 ? name.slice(0, 21) + '...' : name;
    },
    // The address without those parameters.
    without(pairs) {
      const kept = location.search.substring(1).split('&')
        .filter((pair) => pair !== '' && !pairs.includes(pair));
      const hash = pairs.includes(location.hash) ? '' : location.hash;
      return location.pathname + (kept.length ? '?' + kept.join('&') : '') + hash;
    },
  };
}
