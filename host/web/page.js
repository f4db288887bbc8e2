// The page around the show: the canvas with the sharp scaling, the vga look through WebGL 2,
// the keys and taps, the player's bar, full screen, the page hidden and shown, the sound
// through Web Audio, and a failure in one line.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const screen = $('korvid-screen');
  const picture = $('korvid-picture');
  const text = $('korvid-text');
  const message = $('korvid-message');
  const again = $('korvid-again');
  const fullButton = $('korvid-fullscreen');
  const hint = $('korvid-hint');
  const intro = $('korvid-intro');
  const typer = $('korvid-type');
  const bar = $('korvid-bar');
  const track = $('korvid-track');
  const progress = $('korvid-progress');
  const pauseButton = $('korvid-pause');
  const position = $('korvid-position');
  const copyButton = $('korvid-copy');
  const big = document.createElement('canvas');  // the picture enlarged by whole factors
  const pictureContext = picture.getContext('2d');
  const textContext = text.getContext('2d');
  const kiosk = new URLSearchParams(location.search).has('kiosk');
  const kFrameSeconds = 1796 / 125875;
  const kStill = 2000;       // ms without a movement after which the bar goes and overlays fade
  const kLongPress = 500;    // ms
  const kIntroHeight = 20;   // CSS pixels of the line under the text screen
  const kTallestText = 2;    // the text screen at most twice as tall as on a 4:3 monitor
  let graphics = false;
  let dirty = true;
  let running = false;
  let watched = false;       // a frame of the show has been on screen
  let textGeneration = -1;
  let blinkOn = true;
  let layoutBuffer = 0;
  let stringBuffer = 0;
  let offer = null;          // the address's parameters the button leaves out
  let place = { x: 0, y: 0, width: 0, height: 0 };  // the picture or text screen, CSS pixels
  let lastStir = performance.now();
  let barWanted = false;
  let barShown = false;
  let introShown = false;
  let hintSince = 0;
  let lastPointer = 'mouse';
  let player = null;         // the chapters, when the page has the player's calls
  let writtenHash = null;    // the #t= this page wrote while paused
  const lastFrame = new Uint8Array(320 * 400 * 4);  // the frame on screen, RGBA
  let frameChanged = true;

  if (kiosk) document.body.classList.add('korvid-kiosk');
  window.korvidFrame = 0;
  // The text screen as text: its 25 rows, trailing blanks and blank last rows left out.
  window.korvidScreenText = function () {
    const rows = [];
    for (let r = 0; r < 25; ++r) rows.push(UTF8ToString(_korvid_text_row(r)));
    while (rows.length && rows[rows.length - 1] === '') rows.pop();
    return rows.join('\n');
  };
  // Where row r of the text screen is on the page, in CSS pixels.
  window.korvidTextRow = function (r) {
    const dpr = window.devicePixelRatio || 1;
    const p = textPlace(canvasSize(dpr), dpr);
    const height = p.height / 25 / dpr;
    return { x: p.x / dpr, y: p.y / dpr + r * height, width: p.width / dpr, height };
  };

  function fail(line) {
    message.textContent = 'korvid: ' + line;
    message.style.display = 'block';
    running = false;
  }

  Module.onAbort = function (what) { fail('the show could not run (' + what + ')'); };
  Module.print = function (line) { console.info(line); };
  Module.printErr = function (line) { console.info(line); };

  function pixels(ptr, width, height) {
    return new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, width * height * 4),
                         width, height);
  }
  function withString(value, call) {
    if (!stringBuffer) stringBuffer = _malloc(256);
    stringToUTF8(value, stringBuffer, 256);
    return call(stringBuffer);
  }
  function pressKey(code) { return withString(code, (p) => _korvid_key(p, 0)); }
  const coarse = () => window.matchMedia('(pointer: coarse)').matches;
  // The player's calls, where the page has them.
  const call = (name, ...args) => Module['_korvid_' + name](...args);
  const playing = () => running && graphics && (!player || call('playing') !== 0);

  Module.korvidPage = {
    showGraphics(on) {
      graphics = on;
      dirty = true;
      if (on) typer.blur();
    },
    textChanged() { dirty = true; },
    frame(ptr, frame) {
      // The source canvas always holds the frame that korvidFrame names.
      pictureContext.putImageData(pixels(ptr, 320, 400), 0, 0);
      lastFrame.set(HEAPU8.subarray(ptr, ptr + lastFrame.length));
      frameChanged = true;
      window.korvidFrame = frame;
      watched = true;
      dirty = true;
    },
    offerWithout(pairs) { offer = pairs.split('&'); },
    finished(code, capture) {
      running = false;
      if (capture) document.title = code === 0 ? 'korvid: done' : 'korvid: exit ' + code;
      if (offer) {
        const what = offer.map(shown).join(' and ');
        again.textContent = (capture ? 'run' : 'play') + ' without ' + what;
      } else if (!capture) {
        again.textContent = watched ? 'watch again' : 'start again';
      }
      if (offer || !capture) {
        again.style.display = 'block';
        again.focus();
      }
      dirty = true;
    },
  };

  // A parameter of the address as the button names it.
  function shown(pair) {
    let name = pair;
    try { name = decodeURIComponent(pair.replace(/\+/g, ' ')); } catch (e) { /* as given */ }
    return name.length > 24 ? name.slice(0, 21) + '...' : name;
  }
  // The address without those parameters; "#..." among them is the fragment.
  function addressWithout(pairs) {
    const kept = location.search.substring(1).split('&')
      .filter((pair) => pair !== '' && !pairs.includes(pair));
    const hash = pairs.includes(location.hash) ? '' : location.hash;
    return location.pathname + (kept.length ? '?' + kept.join('&') : '') + hash;
  }

  function canvasSize(dpr) {
    return { width: Math.max(1, Math.round(screen.clientWidth * dpr)),
             height: Math.max(1, Math.round(screen.clientHeight * dpr)) };
  }
  function sharpLayout(size) {
    if (!layoutBuffer) layoutBuffer = _malloc(24);
    _korvid_layout(size.width, size.height, layoutBuffer);
    return HEAP32.subarray(layoutBuffer >> 2, (layoutBuffer >> 2) + 6);
  }
  // The text screen's place on the canvas: as large as the page allows, under it the line of
  // the hint while there is one. 4:3 as on a monitor where the page is wider than tall and a
  // mouse points; on a touch screen or a tall page, the page's whole width and height, the
  // characters up to twice as tall as on a monitor.
  function textPlace(size, dpr) {
    const width = size.width;
    const height = Math.max(1, size.height - (introShown ? Math.round(kIntroHeight * dpr) : 0));
    if (coarse() || height > width) {
      const h = Math.min(height, Math.round(width * 3 / 4 * kTallestText));
      const w = Math.min(width, Math.round(height * 4 / 3 * kTallestText));
      const x = Math.floor((width - w) / 2);
      return { x, y: Math.floor((height - h) / 2), width: w, height: h };
    }
    const l = sharpLayout({ width, height });
    return { x: l[0], y: l[1], width: l[2], height: l[3] };
  }

  // The vga look: the program's own shader and tables, drawn by WebGL 2 on a canvas over the
  // sharp one. Without WebGL 2 the sharp canvas stays.
  const lookCanvas = document.getElementById('korvid-look');
  const look = { tried: false, gl: null, place: null, tables: '' };

  function setUpLook() {
    look.tried = true;
    const gl = lookCanvas.getContext('webgl2', {
      alpha: false, antialias: false, depth: false,
    });
    if (!gl) return;
    const compile = (type, fragment) => {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, UTF8ToString(_korvid_look_shader(fragment)));
      gl.compileShader(shader);
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
        console.info('korvid: the look\'s shader does not compile: ' +
                     gl.getShaderInfoLog(shader));
        return null;
      }
      return shader;
    };
    const vertex = compile(gl.VERTEX_SHADER, 0);
    const fragment = compile(gl.FRAGMENT_SHADER, 1);
    if (!vertex || !fragment) return;
    const program = gl.createProgram();
    gl.attachShader(program, vertex);
    gl.attachShader(program, fragment);
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
      console.info('korvid: the look\'s shader does not link: ' + gl.getProgramInfoLog(program));
      return;
    }
    gl.useProgram(program);
    ['picture', 'columns', 'rows'].forEach((name, i) => {
      gl.uniform1i(gl.getUniformLocation(program, name), i);
      gl.activeTexture(gl.TEXTURE0 + i);
      gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    });
    gl.bindVertexArray(gl.createVertexArray());
    look.place = gl.getUniformLocation(program, 'place');
    look.gl = gl;
  }

  // Draws the frame in the look into the look canvas of width x height; false without WebGL 2.
  function drawLook(p, width, height) {
    if (!look.tried) setUpLook();
    const gl = look.gl;
    if (!gl) return false;
    if (lookCanvas.width !== width || lookCanvas.height !== height) {
      lookCanvas.width = width;
      lookCanvas.height = height;
    }
    const key = p.width + 'x' + p.height;
    if (look.tables !== key) {
      look.tables = key;
      const at = _korvid_look_tables(p.width, p.height);  // may grow the memory first
      const values = HEAP16.subarray(at >> 1);
      gl.activeTexture(gl.TEXTURE1);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA16UI, p.width, 1, 0, gl.RGBA_INTEGER,
                    gl.UNSIGNED_SHORT,
                    new Uint16Array(values.buffer, values.byteOffset, p.width * 4));
      gl.activeTexture(gl.TEXTURE2);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA16I, p.height, 1, 0, gl.RGBA_INTEGER, gl.SHORT,
                    values.subarray(p.width * 4, (p.width + p.height) * 4));
    }
    if (frameChanged) {
      frameChanged = false;
      gl.activeTexture(gl.TEXTURE0);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8UI, 320, 400, 0, gl.RGBA_INTEGER,
                    gl.UNSIGNED_BYTE, lastFrame);
    }
    gl.viewport(0, 0, width, height);
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.viewport(p.x, height - p.y - p.height, p.width, p.height);
    gl.uniform2i(look.place, p.x, height - 1 - p.y);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
    return true;
  }

  // For tests: the look canvas against the CPU's drawing of the same frame, its rows'
  // brightness, and that of the picture's row each shows (0 outside the picture).
  window.korvidLookCheck = function () {
    const gl = look.gl;
    const width = lookCanvas.width;
    const height = lookCanvas.height;
    if (!gl || lookCanvas.style.display === 'none') return null;
    // Drawn again and read at once: the canvas keeps no drawing past its frame.
    const l = sharpLayout({ width, height });
    const p = { x: l[0], y: l[1], width: l[2], height: l[3] };
    frameChanged = true;
    drawLook(p, width, height);
    const shown = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, shown);
    const input = _malloc(lastFrame.length);
    HEAPU8.set(lastFrame, input);
    const at = _korvid_look_reference(input, width, height);  // may grow the memory first
    const reference = HEAPU8.subarray(at);
    _free(input);
    let largest = 0;
    const rows = new Array(height).fill(0);
    for (let y = 0; y < height; ++y) {
      const from = (height - 1 - y) * width * 4;  // WebGL's rows go up
      for (let i = 0; i < width * 4; ++i) {
        if ((i & 3) === 3) continue;
        const v = shown[from + i];
        rows[y] += v;
        largest = Math.max(largest, Math.abs(v - reference[y * width * 4 + i]));
      }
    }
    const source = new Array(height).fill(0);
    for (let y = p.y; y < p.y + p.height; ++y) {
      const line = Math.floor((y - p.y) * 400 / p.height) * 320 * 4;
      for (let i = 0; i < 320 * 4; ++i) {
        if ((i & 3) !== 3) source[y] += lastFrame[line + i];
      }
    }
    return { frame: window.korvidFrame, width, height, largest, rows, source };
  };

  // The sharp scaling of the window: nearest to a whole multiple, then smoothly down to the
  // largest 4:3 rectangle of the page, black around it.
  function compose() {
    const dpr = window.devicePixelRatio || 1;
    const size = canvasSize(dpr);
    if (screen.width !== size.width || screen.height !== size.height) {
      screen.width = size.width;
      screen.height = size.height;
    }
    let p, fx, fy;
    if (graphics) {
      const l = sharpLayout(size);
      p = { x: l[0], y: l[1], width: l[2], height: l[3] };
      fx = l[4];
      fy = l[5];
    } else {
      p = textPlace(size, dpr);
      fx = Math.max(1, Math.ceil(p.width / text.width));
      fy = Math.max(1, Math.ceil(p.height / text.height));
    }
    place = { x: p.x / dpr, y: p.y / dpr, width: p.width / dpr, height: p.height / dpr };
    // The vga look where it draws lines and WebGL 2 is there; else the sharp canvas.
    const lines = graphics && _korvid_look_lines(p.height) && drawLook(p, size.width, size.height);
    lookCanvas.style.display = lines ? 'block' : 'none';
    window.korvidLookDrawn = lines ? 'vga' : 'sharp';
    if (lines) return;
    const source = graphics ? picture : text;
    if (big.width !== source.width * fx || big.height !== source.height * fy) {
      big.width = source.width * fx;
      big.height = source.height * fy;
    }
    const b = big.getContext('2d');
    b.imageSmoothingEnabled = false;
    b.drawImage(source, 0, 0, big.width, big.height);
    const s = screen.getContext('2d');
    s.fillStyle = '#000';
    s.fillRect(0, 0, size.width, size.height);
    s.imageSmoothingEnabled = true;
    s.imageSmoothingQuality = 'high';
    s.drawImage(big, p.x, p.y, p.width, p.height);
  }

  function inside(r, x, y) {
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
  }
  function overlaps(a, b) {
    return a.x < b.x + b.width && b.x < a.x + a.width &&
        a.y < b.y + b.height && b.y < a.y + a.height;
  }
  // An overlay in the first of its corners where it leaves the picture, the bar and the hint
  // alone; it fades when nothing moves.
  function placeOverlay(element, corners) {
    if (element.style.display === 'none' || getComputedStyle(element).display === 'none') return;
    const w = element.offsetWidth;
    const h = element.offsetHeight;
    const margin = 8;
    const taken = [place];
    for (const other of [barShown && bar, introShown && intro]) {
      if (!other) continue;
      const r = other.getBoundingClientRect();
      taken.push({ x: r.left, y: r.top, width: r.width, height: r.height });
    }
    const at = (corner) => ({
      x: corner.endsWith('right') ? innerWidth - margin - w : margin,
      y: corner.startsWith('bottom') ? innerHeight - margin - h : margin, width: w, height: h });
    // Beside the picture if it can be, else over it; never over the bar or the hint.
    const free = (avoid) => corners.map(at).find((r) => !avoid.some((t) => overlaps(r, t)));
    const chosen = free(taken) || free(taken.slice(1)) || at(corners[0]);
    element.style.left = chosen.x + 'px';
    element.style.top = chosen.y + 'px';
    element.style.right = element.style.bottom = 'auto';
  }

  // The bar at the bottom: in the black below the picture where there is room, else over the
  // picture's bottom edge, as wide as the picture.
  function arrange() {
    if (barShown) {
      bar.style.left = place.x + 'px';
      bar.style.width = place.width + 'px';
    }
    // No button where full screen cannot be had (an iframe without the right, a phone's Safari).
    fullButton.style.display = barShown || !document.fullscreenEnabled ? 'none' : '';
    placeOverlay(fullButton, ['bottom-right', 'top-right']);
    placeOverlay(hint, ['bottom-left', 'top-left']);
  }

  function stir(wantBar) {
    lastStir = performance.now();
    if (wantBar) barWanted = true;
  }

  function updateBar(now) {
    const show = !kiosk && player !== null && barWanted && now - lastStir < kStill && playing();
    if (!show) barWanted = barWanted && now - lastStir < kStill;
    if (show !== barShown) {
      barShown = show;
      bar.classList.toggle('korvid-shown', show);
    }
    if (!show) return;
    const frame = window.korvidFrame;
    const paused = call('paused') !== 0;
    const here = call('chapter_at', frame);
    progress.style.width = (100 * Math.max(0, frame - 1) / Math.max(1, player.last - 1)) + '%';
    player.chapters.forEach((c, i) => c.element.classList.toggle('korvid-here', i === here));
    const seconds = Math.max(0, frame - 1) * kFrameSeconds;
    const minutes = Math.floor(seconds / 60);
    const rest = (seconds - minutes * 60).toFixed(1).padStart(4, '0');
    const chapter = player.chapters[here] ? player.chapters[here].name : '';
    position.textContent = `${minutes}:${rest} \u00b7 ${chapter} \u00b7 frame ${frame}`;
    pauseButton.textContent = paused ? '\u25b6' : '||';
    pauseButton.setAttribute('aria-label', paused ? 'play' : 'pause');
  }

  // While paused the address names the frame on screen, so that it can be shared.
  function followPause() {
    if (!player) return;
    const paused = running && call('paused') !== 0;
    const frame = window.korvidFrame;
    if (paused && frame > 0) {
      const hash = '#t=' + frame;
      if (location.hash !== hash) setHash(hash);
      writtenHash = hash;
    } else if (writtenHash !== null) {
      if (location.hash === writtenHash) setHash('');
      writtenHash = null;
    }
  }
  function setHash(hash) {
    const address = location.pathname + location.search + hash;
    try {
      history.replaceState(history.state, '', address);
    } catch (e) {
      location.replace(hash || '#');
    }
  }

  function updateIntro() {
    const show = !kiosk && running && !watched && !graphics && _korvid_reading() !== 0;
    if (show === introShown) return;
    introShown = show;
    dirty = true;
    intro.style.display = show ? 'block' : 'none';
    if (!show) return;
    intro.textContent = coarse()
      ? 'Tap a line to answer, or type its number and Enter. ?sound=sb skips the questions.'
      : 'Type a number and Enter to answer, or click its line. ' +
        'Add ?sound=sb (or none, speaker, sb:16000) to the address to skip the questions.';
    // One line, however narrow the page.
    intro.style.fontSize = '';
    const fits = intro.clientWidth / Math.max(1, intro.scrollWidth);
    if (fits < 1) intro.style.fontSize = Math.max(7, Math.floor(12 * fits * 10) / 10) + 'px';
  }

  function animate(time) {
    requestAnimationFrame(animate);
    if (!Module.calledRun) return;
    const blink = Math.floor(time / 228) % 2 === 0;  // the cursor blinks every 16 frames
    const generation = _korvid_text_generation();
    if (generation !== textGeneration || blink !== blinkOn) {
      textGeneration = generation;
      blinkOn = blink;
      textContext.putImageData(pixels(_korvid_text(blink ? 1 : 0), 640, 400), 0, 0);
      if (!graphics) dirty = true;
    }
    const now = performance.now();
    updateIntro();
    if (dirty) {
      dirty = false;
      compose();
    }
    updateBar(now);
    followPause();
    const still = now - lastStir >= kStill;
    document.body.classList.toggle('korvid-still', still);
    const hintOn = hint.style.display === 'block';
    if (hintOn && !hintSince) hintSince = now;
    if (!hintOn) hintSince = 0;
    // "click for sound" stays a while before it fades with the rest.
    hint.style.opacity = hintOn && still && now - hintSince > 3 * kStill ? '0' : '';
    arrange();
  }

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  }

  // A keyboard that names characters, not keys (a phone's), gives no place for a key: Enter
  // and Backspace are known by name, a character is typed by the key that gives it.
  const kNamedKeys = { Enter: 'Enter', Backspace: 'Backspace', Escape: 'Escape', ' ': 'Space' };
  window.addEventListener('keydown', function (e) {
    Module.korvidAudio.gesture();
    if (e.code === 'F11' || (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter'))) {
      e.preventDefault();
      if (!e.repeat) toggleFullScreen();
      return;
    }
    if (e.code === 'F10') {  // the next look, as in the window
      e.preventDefault();
      if (!e.repeat && Module.calledRun) {
        console.info('korvid: look ' + UTF8ToString(_korvid_look_next()));
        dirty = true;
      }
      return;
    }
    if (e.code === 'F10') {  // the next look, as in the window
      e.preventDefault();
      if (!e.repeat && Module.calledRun) {
        console.info('korvid: look ' + UTF8ToString(_korvid_look_next()));
        dirty = true;
      }
      return;
    }
    if (!running || e.target === again) return;
    let code = e.code;
    const key = e.key || '';
    if (!code && key.length === 1 && !kNamedKeys[key]) {
      if (_korvid_character(key.charCodeAt(0))) e.preventDefault();
      return;
    }
    if (!code) code = kNamedKeys[key] || '';
    const modifiers = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
        (e.getModifierState('CapsLock') ? 8 : 0) | (e.getModifierState('NumLock') ? 16 : 0) |
        (e.repeat ? 32 : 0);
    if (withString(code, (p) => _korvid_key(p, modifiers))) e.preventDefault();
  }, true);

  // What a phone's keyboard types into the hidden field goes to the show character by
  // character; the field keeps two blanks, so that a Backspace always has one to rub out.
  const kTyped = '  ';
  typer.value = kTyped;
  let composing = false;
  function takeTyped() {
    const value = typer.value;
    let same = 0;
    while (same < value.length && same < kTyped.length && value[same] === kTyped[same]) ++same;
    if (running) {
      for (let i = same; i < kTyped.length; ++i) pressKey('Backspace');
      for (const c of value.slice(same)) {
        if (c === '\n') pressKey('Enter');
        else _korvid_character(c.charCodeAt(0));
      }
    }
    typer.value = kTyped;
    typer.setSelectionRange(kTyped.length, kTyped.length);
  }
  typer.addEventListener('compositionstart', function () { composing = true; });
  typer.addEventListener('compositionend', function () { composing = false; takeTyped(); });
  typer.addEventListener('input', function (e) { if (!composing && !e.isComposing) takeTyped(); });

  // Taps and clicks. On the text screen a choice of the question answers it; elsewhere there a
  // tap brings up the phone's keyboard while a line is read. On the picture a tap is a key
  // press; outside it, or held, it shows the bar.
  function rowAt(x, y) {
    if (graphics || !inside(place, x, y)) return -1;
    return Math.floor((y - place.y) / (place.height / 25));
  }
  function tapped(x, y) {
    if (!running) return;
    if (!graphics) {
      const row = rowAt(x, y);
      if (row >= 0 && _korvid_tap_row(row)) {
        typer.blur();
      } else if (_korvid_reading()) {
        typer.focus();
      }
      return;
    }
    if (inside(place, x, y) && playing()) {
      pressKey('Space');
    } else {
      stir(true);
    }
  }
  let press = null;  // the touch that is down
  screen.addEventListener('pointerdown', function (e) {
    lastPointer = e.pointerType;
    if (e.pointerType !== 'touch' || !e.isPrimary) return;
    // No mouse events follow: they would take the focus from the phone's keyboard.
    e.preventDefault();
    stir(false);
    if (press) clearTimeout(press.timer);
    press = { x: e.clientX, y: e.clientY, moved: false, long: false,
              timer: setTimeout(function () {
                if (press && !press.moved) { press.long = true; stir(true); }
              }, kLongPress) };
  });
  screen.addEventListener('pointermove', function (e) {
    if (!press || e.pointerType !== 'touch') return;
    if (Math.hypot(e.clientX - press.x, e.clientY - press.y) > 12) press.moved = true;
  });
  screen.addEventListener('pointerup', function (e) {
    if (e.pointerType !== 'touch') {
      if (e.button === 0 && !graphics && running) {
        const row = rowAt(e.clientX, e.clientY);
        if (row >= 0) _korvid_tap_row(row);
      }
      return;
    }
    if (!press || !e.isPrimary) return;
    clearTimeout(press.timer);
    const p = press;
    press = null;
    if (!p.long && !p.moved) tapped(p.x, p.y);
  });
  screen.addEventListener('pointercancel', function () {
    if (press) clearTimeout(press.timer);
    press = null;
  });
  window.addEventListener('pointermove', function (e) {
    if (e.pointerType === 'mouse') stir(true);
  });
  screen.addEventListener('dblclick', function () {
    if (lastPointer === 'mouse') toggleFullScreen();
  });
  screen.addEventListener('contextmenu', function (e) {
    if (lastPointer === 'touch') e.preventDefault();
  });

  // The bar's controls: a chapter's name jumps to its start, the rest of the strip to the
  // frame under the pointer.
  function setUpPlayer() {
    if (!document.fullscreenEnabled) $('korvid-bar-fullscreen').style.display = 'none';
    if (!Module._korvid_chapter_count || !Module._korvid_jump) return;
    const last = call('last_frame');
    const chapters = [];
    const count = call('chapter_count');
    for (let i = 0; i < count; ++i) {
      const name = UTF8ToString(call('chapter_name', i));
      chapters.push({ name, frame: call('chapter_frame', i) });
    }
    chapters.forEach(function (c, i) {
      const end = i + 1 < count ? chapters[i + 1].frame : last + 1;
      const element = document.createElement('div');
      element.className = 'korvid-chapter';
      element.style.left = (100 * (c.frame - 1) / last) + '%';
      element.style.width = (100 * (end - c.frame) / last) + '%';
      const name = document.createElement('span');
      name.textContent = c.name;
      name.dataset.frame = c.frame;
      name.addEventListener('click', function (e) {
        e.stopPropagation();
        jump(c.frame);
      });
      element.appendChild(name);
      track.appendChild(element);
      c.element = element;
    });
    track.addEventListener('click', function (e) {
      const r = track.getBoundingClientRect();
      const at = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width));
      jump(1 + Math.round(at * (last - 1)));
    });
    player = { last, chapters };
  }
  function jump(frame) {
    stir(true);
    call('jump', frame);
    screen.focus();
  }
  pauseButton.addEventListener('click', function () {
    stir(true);
    call('set_paused', call('paused') ? 0 : 1);
    screen.focus();
  });
  copyButton.addEventListener('click', function () {
    stir(true);
    const address = location.href.split('#')[0] + '#t=' + window.korvidFrame;
    copyText(address).then(function (done) {
      copyButton.textContent = done ? 'copied' : 'not copied';
      setTimeout(function () { copyButton.textContent = 'copy link'; }, 1500);
    });
    screen.focus();
  });
  function copyText(value) {
    const old = function () {
      const area = document.createElement('textarea');
      area.value = value;
      document.body.appendChild(area);
      area.select();
      let done = false;
      try { done = document.execCommand('copy'); } catch (e) { /* not copied */ }
      area.remove();
      return done;
    };
    if (navigator.clipboard && window.isSecureContext) {
      return navigator.clipboard.writeText(value).then(function () { return true; }, old);
    }
    return Promise.resolve(old());
  }
  window.addEventListener('hashchange', function () {
    const m = /^#t=(.+)$/.exec(location.hash);
    if (!m || !player || location.hash === writtenHash) return;
    let target = m[1];
    try { target = decodeURIComponent(target); } catch (e) { /* as given */ }
    const frame = withString(target, (p) => call('parse_start', p));
    if (frame > 0) call('jump', frame);
  });
  $('korvid-bar-fullscreen').addEventListener('click', function () {
    toggleFullScreen();
    screen.focus();
  });
  fullButton.addEventListener('click', function () { toggleFullScreen(); screen.focus(); });
  document.addEventListener('fullscreenchange', function () { dirty = true; });
  window.addEventListener('resize', function () { dirty = true; });
  window.addEventListener('pointerdown', function () { Module.korvidAudio.gesture(); });
  document.addEventListener('visibilitychange', function () {
    if (Module.calledRun) _korvid_visibility(document.hidden ? 1 : 0);
  });
  again.addEventListener('click', function () {
    if (offer) location.assign(addressWithout(offer));
    else location.reload();
  });

  // The icon of the tab: the installed icon's picture, made from the logo inside the page.
  function setIcon() {
    const ptr = _korvid_icon(32);
    if (!ptr) return;
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 32;
    canvas.getContext('2d').putImageData(pixels(ptr, 32, 32), 0, 0);
    $('korvid-icon').href = canvas.toDataURL('image/png');
  }

  // The music: a context at the mixing rate, so the device's samples play as they are, and
  // blocks scheduled back to back on its clock, in step with the frames on the page's clock.
  const Audio = window.AudioContext || window.webkitAudioContext;
  let sound = null;
  Module.korvidAudio = {
    present() { return !!Audio; },
    start(rate, origin) {
      let context;
      try { context = new Audio({ sampleRate: rate }); } catch (e) { return false; }
      const gain = context.createGain();
      const analyser = context.createAnalyser();
      analyser.fftSize = 2048;
      gain.connect(analyser);
      analyser.connect(context.destination);
      sound = { context, gain, rate, origin, played: 0,
                anchor: 0, scheduled: 0, anchored: false, paused: false, anchors: 0 };
      // For tests: the seconds of music that have reached the output by now.
      const heard = () => {
        const s = sound;
        if (!s || !s.anchored) return null;
        const at = Module.korvidAudio.contextTime(performance.now());
        return (s.anchorSample + (at - s.anchor) * s.rate) / s.rate;
      };
      // And how often the blocks had to start afresh (the first start, and each time the
      // page fell behind).
      const starts = () => (sound ? sound.anchors : 0);
      window.korvidAudio = { context, analyser, heard, starts };
      if (context.state !== 'running') context.resume().catch(function () {});
      return true;
    },
    gesture() {
      if (sound && !sound.paused && sound.context.state === 'suspended') {
        sound.context.resume().catch(function () {});
      }
    },
    // The context's time at which a moment of the page's clock is heard.
    contextTime(at) {
      const c = sound.context;
      const stamp = c.getOutputTimestamp ? c.getOutputTimestamp() : null;
      if (stamp && stamp.performanceTime > 0) {
        return stamp.contextTime + (at - stamp.performanceTime) / 1000;
      }
      return c.currentTime + (at - performance.now()) / 1000;
    },
    wanted() {
      if (!sound || sound.paused) return 0;
      const s = sound;
      const c = s.context;
      const now = performance.now();
      // A browser that has seen no click or key yet holds the sound back until it does.
      hint.style.display = c.state === 'suspended' && now - s.origin > 1000 ? 'block' : 'none';
      if (c.state !== 'running') {
        // Not heard yet: the music goes on unheard, in step with the pictures.
        s.anchored = false;
        const due = Math.floor((now - s.origin) / 1000 * s.rate) - s.played;
        if (due <= 0) return 0;
        s.played += due;
        return -due;
      }
      const earliest = c.currentTime + 0.01;
      if (!s.anchored || s.anchor + s.scheduled / s.rate < c.currentTime) {
        const want = this.contextTime(s.origin + s.played / s.rate * 1000);
        if (want < earliest) {
          // Samples whose moment has passed are passed over.
          const late = Math.ceil((earliest - want) * s.rate);
          s.played += late;
          return -late;
        }
        s.anchor = Math.ceil(want * s.rate) / s.rate;
        s.anchorSample = s.played;
        s.anchors += 1;
        s.scheduled = 0;
        s.anchored = true;
      }
      const ahead = c.currentTime + 0.12 - (s.anchor + s.scheduled / s.rate);
      return ahead > 0 ? Math.floor(ahead * s.rate) : 0;
    },
    push(ptr, count) {
      const s = sound;
      const buffer = s.context.createBuffer(1, count, s.rate);
      const data = buffer.getChannelData(0);
      for (let i = 0; i < count; ++i) data[i] = (HEAPU8[ptr + i] - 128) / 128;
      const node = s.context.createBufferSource();
      node.buffer = buffer;
      node.connect(s.gain);
      node.start(s.anchor + s.scheduled / s.rate);
      s.scheduled += count;
      s.played += count;
    },
    pause() {
      if (!sound) return;
      sound.paused = true;
      sound.context.suspend().catch(function () {});
    },
    resume(ms) {
      if (!sound) return;
      sound.paused = false;
      sound.origin += ms;
      sound.context.resume().catch(function () {});
    },
    stop() {
      hint.style.display = 'none';
      if (!sound) return;
      sound.context.close().catch(function () {});
      sound = null;
    },
  };

  Module.onRuntimeInitialized = function () {
    running = true;
    setIcon();
    setUpPlayer();
    screen.focus();
  };
  window.addEventListener('error', function (e) { fail(String(e.message || e)); });
  requestAnimationFrame(animate);
})();
