// The page inside another, driven from outside: the player.js convention over postMessage. The
// embedding page (the iframe's parent, and only it) sends {context: "player.js", method, value,
// listener}, as a JSON string or an object; a question's answer and each event it listens for
// come back as {context, version, event, value, listener}, as a JSON string, to the origin that
// asked. "ready" is sent once the page can take commands, to whoever listens for it or else to
// the parent, listing the events and methods (page/commands.js's table) it supports.
/* exported createEmbed */
function createEmbed({ commands }) {
  const kContext = 'player.js';
  const kVersion = '0.0.11';
  const kEvents = ['ready', 'timeupdate', 'play', 'pause', 'ended', 'error'];
  const kListening = ['addEventListener', 'removeEventListener'];
  const kUpdateMs = 250;     // timeupdate while playing, as often as a video's
  const parent = window.parent !== window ? window.parent : null;
  const listeners = {};      // event: [{ listener, origin }]
  let isReady = false;
  let paused = true;
  let lastFrame = -1;
  let lastUpdate = 0;

  // Where a message may go: an origin that can be named, else any.
  const target = (origin) => (/^https?:\/\//.test(origin || '') ? origin : '*');
  function referrerOrigin() {
    try { return new URL(document.referrer).origin; } catch { return ''; }
  }
  function send(event, value, listener, origin) {
    const data = { context: kContext, version: kVersion, event };
    if (value !== undefined && value !== null) data.value = value;
    if (listener !== undefined && listener !== null) data.listener = listener;
    try {
      parent.postMessage(JSON.stringify(data), target(origin));
    } catch { /* the parent has gone */ }
  }
  function emit(event, value) {
    const each = listeners[event];
    if (!parent || !each || each.length === 0) return false;
    for (const l of each) send(event, value, l.listener, l.origin);
    return true;
  }
  const readyValue = () => ({ src: location.href, events: kEvents,
                              methods: commands.names().concat(kListening) });
  const timeValue = () => ({ seconds: commands.run('getCurrentTime'),
                             duration: commands.run('getDuration') });

  function receive(e) {
    if (!parent || e.source !== parent) return;
    let data = e.data;
    if (typeof data === 'string') {
      try { data = JSON.parse(data); } catch { return; }
    }
    if (!data || typeof data !== 'object' || data.context !== kContext ||
        typeof data.method !== 'string') return;
    const listener = data.listener === undefined ? null : data.listener;
    if (data.method === 'addEventListener' || data.method === 'removeEventListener') {
      const event = String(data.value);
      const each = listeners[event] || (listeners[event] = []);
      const at = each.findIndex((l) => l.listener === listener);
      if (data.method === 'removeEventListener') {
        // Without a listener, every one of the event's.
        if (listener === null) each.length = 0;
        else if (at >= 0) each.splice(at, 1);
        return;
      }
      if (at < 0) each.push({ listener, origin: e.origin });
      if (event === 'ready' && isReady) send('ready', readyValue(), listener, e.origin);
      return;
    }
    if (!commands.has(data.method)) {
      emit('error', { code: 2, msg: 'no method ' + JSON.stringify(data.method).slice(0, 80) });
      return;
    }
    const answer = commands.run(data.method, data.value);
    if (commands.isQuestion(data.method)) send(data.method, answer, listener, e.origin);
  }
  window.addEventListener('message', receive);
  function update() {
    if (!isReady) return;
    const now = commands.run('getPaused');
    if (now === paused) return;
    paused = now;
    emit(now ? 'pause' : 'play');
  }

  return {
    embedded: () => parent !== null,
    // The page can take commands now.
    ready() {
      if (!parent || isReady) return;
      isReady = true;
      if (!emit('ready', readyValue())) send('ready', readyValue(), null, referrerOrigin());
    },
    // Each frame as it goes on screen: the time after a jump and a step at once, else a few
    // times a second.
    frame(number) {
      const jumped = number !== lastFrame + 1;
      lastFrame = number;
      const now = performance.now();
      if (!jumped && !paused && now - lastUpdate < kUpdateMs) return;
      lastUpdate = now;
      emit('timeupdate', timeValue());
    },
    // Once a frame: play and pause as they change.
    update,
    // The show's end: paused, then ended, as a video tells it.
    ended() {
      update();
      emit('ended');
    },
    error(code, msg) { emit('error', { code, msg: String(msg).slice(0, 200) }); },
  };
}
