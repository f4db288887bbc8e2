// The page's address: while the show is paused it names the moment on screen (its frame and the
// keys the show took before it), so that it can be shared; a moment put into it jumps there;
// the link the bar copies; the address without the parameters the show could not take, which
// the page offers after naming them; and the address that starts the show from its beginning.
/* exported createAddress */
function createAddress({ player, running, frame }) {
  let written = null;        // the fragment this page wrote while paused
  let known = location.hash; // the fragment as the page last saw it or wrote it

  const pairs = (text) => text.split('&').filter((pair) => pair !== '');
  const placeOf = (pair) => ['start', 't', 'keys'].includes(pair.split('=')[0]);
  // The query without a start of its own: a moment's fragment names the whole moment.
  function queryForMoment() {
    const kept = pairs(location.search.substring(1)).filter((pair) => !placeOf(pair));
    return kept.length ? '?' + kept.join('&') : '';
  }
  function setHash(hash) {
    const address = location.pathname + (hash ? queryForMoment() : location.search) + hash;
    known = hash;
    try {
      history.replaceState(history.state, '', address);
    } catch {
      location.replace(hash || '#');
    }
  }
  // '#t=1672&keys=1391,1460:up,1502': the moment of the frame on screen.
  function moment() {
    const keys = player.momentKeys();
    return '#t=' + frame() + (keys ? '&keys=' + keys : '');
  }
  // A moment put into the address from outside (typed, a link within the page) jumps there,
  // whether the hashchange event or the page's next frame sees it first.
  function take(hash) {
    if (hash === known) return false;
    known = hash;
    if (!/(^#|&)t=/.test(hash) || !player.ready()) return false;
    player.jumpMoment(hash.substring(1));
    return true;
  }
  window.addEventListener('hashchange', function () { take(location.hash); });

  return {
    // Once a frame: the moment on screen in the address while paused, and out of it after.
    follow() {
      if (!player.ready() || player.previewing() || take(location.hash)) return;
      const paused = running() && player.paused();
      if (paused && frame() > 0) {
        const hash = moment();
        if (location.hash !== hash) setHash(hash);
        written = hash;
      } else if (written !== null) {
        if (location.hash === written) setHash('');
        written = null;
      }
    },
    // (The page's own address before its query: a file's too, which has no origin.)
    link: () => location.href.split(/[?#]/)[0] + queryForMoment() + moment(),
    // A parameter of the address ("name=value", or "#name=value" for the fragment's) as a
    // button names it.
    named(pair) {
      let name = pair;
      try { name = decodeURIComponent(pair.replace(/\+/g, ' ')); } catch { /* as given */ }
      return name.length > 24 ? name.slice(0, 21) + '...' : name;
    },
    // The address without those parameters.
    without(wrong) {
      const kept = pairs(location.search.substring(1)).filter((pair) => !wrong.includes(pair));
      const hash = pairs(location.hash.substring(1))
        .filter((pair) => !wrong.includes('#' + pair));
      return location.pathname + (kept.length ? '?' + kept.join('&') : '') +
          (hash.length ? '#' + hash.join('&') : '');
    },
    // The address without a start (start=, t=, keys=), which plays the show from its first
    // frame.
    fromTheStart() {
      const kept = pairs(location.search.substring(1)).filter((pair) => !placeOf(pair));
      const hash = pairs(location.hash.substring(1)).filter((pair) => !placeOf(pair));
      return location.pathname + (kept.length ? '?' + kept.join('&') : '') +
          (hash.length ? '#' + hash.join('&') : '');
    },
  };
}
