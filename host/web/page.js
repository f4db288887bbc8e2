// The page around the show. Its parts (in page/, each a factory that owns its state) are made
// and joined here: the program's calls and the player's, the commands (the bar's and an
// embedding page's), the screen and the vga look, the overlays and the bar, the address, the
// keyboards and the taps, full screen, the music, the start's holds, the captions, what a screen
// reader and the keyboard are given, the embedding page's messages and what the tests read. Here
// too the page speaks for them to the program (Module.korvidPage, Module.korvidAudio), draws at
// each animation frame, and tells a failure in one line.
/* global createProgram, createPlayer, createCommands, createLook, createScreen, createOverlays,
   createBar, createAddress, createKeys, attachTouch, createFullScreen, createAudio, createStart,
   createCaptions, createAccess, createEmbed, createTestHooks */
(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('korvid-screen');
  const message = $('korvid-message');
  const again = $('korvid-again');
  const query = new URLSearchParams(location.search);
  const kiosk = query.has('kiosk');
  const embedded = window.parent !== window;
  const coarse = () => window.matchMedia('(pointer: coarse)').matches;
  const focus = () => canvas.focus({ preventScroll: true });
  let running = false;
  let watched = false;       // a frame of the show has been on screen
  let offer = null;          // the address's parameters the button leaves out

  if (kiosk) document.body.classList.add('korvid-kiosk');
  const isRunning = () => running;
  const program = createProgram();
  const player = createPlayer(program);
  const look = createLook($('korvid-look'), program);
  const screen = createScreen({ canvas, picture: $('korvid-picture'), text: $('korvid-text'),
                                look, program, coarse });
  const playing = () => running && screen.graphics() && player.playing();
  const frame = () => screen.frameNumber();
  const audio = createAudio({ showHint: (on) => overlays.showHint(on) });
  // The show waits on its first frame: in another page unless it asked to play by itself, on a
  // system that asks for reduced motion, and where it flashes; never in a kiosk or a test's run.
  const holds = !kiosk && !query.has('capture');
  const start = createStart({
    program, player, play: () => commands.run('play'), graphics: () => screen.graphics(),
    holds: { embedded: holds && embedded && !query.has('autoplay') && query.has('sound'),
             reduced: holds && window.matchMedia('(prefers-reduced-motion: reduce)').matches },
    elements: { notice: $('korvid-notice'), button: $('korvid-start') },
  });
  const commands = createCommands({ player, program, audio, frame, running: isRunning, start });
  const address = createAddress({ player, running: isRunning, frame });
  const bar = createBar({
    player, commands, screen, address, playing, kiosk, focus,
    elements: { bar: $('korvid-bar'), track: $('korvid-track'), marks: $('korvid-marks'),
                progress: $('korvid-progress'), pauseButton: $('korvid-pause'),
                position: $('korvid-position'), copyButton: $('korvid-copy') },
  });
  const fullScreen = createFullScreen({
    button: $('korvid-fullscreen'), barButton: $('korvid-bar-fullscreen'), focus,
    changed: screen.invalidate, embedded,
    elsewhere() {
      commands.run('pause');
      window.open(address.link(), '_blank', 'noopener');
    },
  });
  const overlays = createOverlays({
    screen, bar, coarse, fullAvailable: fullScreen.available,
    elements: { intro: $('korvid-intro'), fullButton: $('korvid-fullscreen'),
                hint: $('korvid-hint') },
  });
  const keys = createKeys({ program, screen, audio, fullScreen, running: isRunning, again,
                            field: $('korvid-type'), onTab: () => bar.reveal() });
  attachTouch({ canvas, screen, program, bar, keys, fullScreen, audio, running: isRunning,
                playing });
  const captions = createCaptions({
    program, screen, bar, on: query.has('captions'),
    elements: { live: $('korvid-captions-live'), shown: $('korvid-captions'),
                button: $('korvid-cc') },
  });
  const access = createAccess({
    screen, player, program, running: isRunning, focus, hideKeyboard: () => keys.hideKeyboard(),
    elements: { canvas, choices: $('korvid-choices'), log: $('korvid-log') },
  });
  const embed = createEmbed({ commands });
  const hooks = createTestHooks({ program, screen, look, audio });

  $('korvid-hint').addEventListener('click', function (e) {
    commands.run('unmute');
    if (e.detail !== 0) focus();
  });

  function fail(line) {
    message.textContent = 'korvid: ' + line;
    message.style.display = 'block';
    running = false;
    embed.error(1, line);
  }
  Module.onAbort = function (what) { fail('the show could not run (' + what + ')'); };
  Module.print = function (line) { console.info(line); };
  Module.printErr = function (line) { console.info(line); };

  // What the program tells the page.
  Module.korvidPage = {
    showGraphics(on) {
      screen.showGraphics(on);
      if (on) {
        keys.hideKeyboard();
        start.showing();
      }
    },
    textChanged() { screen.invalidate(); },
    frame(ptr, number) {
      screen.frame(ptr, number);
      hooks.frame(number);
      embed.frame(number);
      watched = true;
    },
    offerWithout(pairs) { offer = pairs.split('&'); },
    finished(code, capture) {
      running = false;
      if (capture) document.title = code === 0 ? 'korvid: done' : 'korvid: exit ' + code;
      if (offer) {
        const what = offer.map(address.named).join(' and ');
        again.textContent = (capture ? 'run' : 'play') + ' without ' + what;
      } else if (!capture) {
        again.textContent = watched ? 'watch again' : 'start again';
      }
      if (offer || !capture) {
        again.style.display = 'block';
        again.focus();
      }
      screen.invalidate();
      if (code !== 0) embed.error(-1, 'the show ended with exit code ' + code);
      else embed.ended();
    },
  };
  Module.korvidAudio = audio;

  again.addEventListener('click', function () {
    if (offer) location.assign(address.without(offer));
    else location.reload();
  });
  document.addEventListener('visibilitychange', function () {
    if (program.started()) program.call('visibility', document.hidden ? 1 : 0);
  });

  // The icon of the tab: the installed icon's picture, made from the logo inside the page.
  function setIcon() {
    const ptr = program.call('icon', 32);
    if (!ptr) return;
    const icon = document.createElement('canvas');
    icon.width = icon.height = 32;
    icon.getContext('2d').putImageData(program.pixels(ptr, 32, 32), 0, 0);
    $('korvid-icon').href = icon.toDataURL('image/png');
  }

  function animate(time) {
    requestAnimationFrame(animate);
    if (!program.started()) return;
    screen.refreshText(time);
    const now = performance.now();
    const intro = !kiosk && running && !watched && !screen.graphics() &&
        program.call('reading') !== 0;
    if (overlays.showIntro(intro)) screen.keepIntroLine(intro);
    screen.update();
    commands.update();
    start.update();
    bar.update(now);
    captions.update(frame());
    access.update(now);
    address.follow();
    overlays.update(now);
    embed.update();
  }

  Module.onRuntimeInitialized = function () {
    running = true;
    setIcon();
    fullScreen.setUp();
    player.setUp();
    bar.setUp();
    start.setUp();
    captions.setUp();
    focus();
    embed.ready();
  };
  window.addEventListener('error', function (e) { fail(String(e.message || e)); });
  requestAnimationFrame(animate);
})();
