// The screen: the show's picture or its text screen on the page's canvas, where it lies on the
// page and what is under a point of it. The picture goes in the vga look where that draws lines
// and WebGL 2 is there, else sharply scaled as in the window: nearest to a whole multiple, then
// smoothly down to the largest 4:3 rectangle of the page, black around it.
/* exported createScreen */
function createScreen({ canvas, picture, text, look, program, coarse }) {
  const call = program.call;
  const kIntroHeight = 20;   // CSS pixels of the line under the text screen
  const kTallestText = 2;    // the text screen at most twice as tall as on a 4:3 monitor
  const big = document.createElement('canvas');  // the picture enlarged by whole factors
  const pictureContext = picture.getContext('2d');
  const textContext = text.getContext('2d');
  let graphics = false;
  let dirty = true;
  let introLine = false;     // room kept under the text screen for the intro's line
  let textGeneration = -1;
  let blinkOn = true;
  let layoutBuffer = 0;
  let number = 0;            // the frame on screen
  let drawn;                 // 'vga' or 'sharp'
  let place = { x: 0, y: 0, width: 0, height: 0 };  // the picture or text screen, CSS pixels

  function canvasSize(dpr) {
    return { width: Math.max(1, Math.round(canvas.clientWidth * dpr)),
             height: Math.max(1, Math.round(canvas.clientHeight * dpr)) };
  }
  // The window's layout of the picture on a canvas of that size: its place, and the whole
  // factors it is enlarged by before it is scaled down.
  function sharpPlace(size) {
    if (!layoutBuffer) layoutBuffer = _malloc(24);
    call('layout', size.width, size.height, layoutBuffer);
    const l = HEAP32.subarray(layoutBuffer >> 2, (layoutBuffer >> 2) + 6);
    return { x: l[0], y: l[1], width: l[2], height: l[3], fx: l[4], fy: l[5] };
  }
  // The text screen's place on the canvas: as large as the page allows, under it the line of
  // the intro while there is one. 4:3 as on a monitor where the page is wider than tall and a
  // mouse points; on a touch screen or a tall page, the page's whole width and height, the
  // characters up to twice as tall as on a monitor.
  function textPlace(size, dpr) {
    const width = size.width;
    const height = Math.max(1, size.height - (introLine ? Math.round(kIntroHeight * dpr) : 0));
    if (coarse() || height > width) {
      const h = Math.min(height, Math.round(width * 3 / 4 * kTallestText));
      const w = Math.min(width, Math.round(height * 4 / 3 * kTallestText));
      const x = Math.floor((width - w) / 2);
      return { x, y: Math.floor((height - h) / 2), width: w, height: h };
    }
    const l = sharpPlace({ width, height });
    return { x: l.x, y: l.y, width: l.width, height: l.height };
  }

  function compose() {
    const dpr = window.devicePixelRatio || 1;
    const size = canvasSize(dpr);
    if (canvas.width !== size.width || canvas.height !== size.height) {
      canvas.width = size.width;
      canvas.height = size.height;
    }
    let p, fx, fy;
    if (graphics) {
      const l = sharpPlace(size);
      p = { x: l.x, y: l.y, width: l.width, height: l.height };
      fx = l.fx;
      fy = l.fy;
    } else {
      p = textPlace(size, dpr);
      fx = Math.max(1, Math.ceil(p.width / text.width));
      fy = Math.max(1, Math.ceil(p.height / text.height));
    }
    place = { x: p.x / dpr, y: p.y / dpr, width: p.width / dpr, height: p.height / dpr };
    const lines = graphics && call('look_lines', p.height) && look.draw(p, size.width, size.height);
    look.show(lines);
    drawn = lines ? 'vga' : 'sharp';
    if (lines) return;
    const source = graphics ? picture : text;
    if (big.width !== source.width * fx || big.height !== source.height * fy) {
      big.width = source.width * fx;
      big.height = source.height * fy;
    }
    const b = big.getContext('2d');
    b.imageSmoothingEnabled = false;
    b.drawImage(source, 0, 0, big.width, big.height);
    const s = canvas.getContext('2d');
    s.fillStyle = '#000';
    s.fillRect(0, 0, size.width, size.height);
    s.imageSmoothingEnabled = true;
    s.imageSmoothingQuality = 'high';
    s.drawImage(big, p.x, p.y, p.width, p.height);
  }

  const inside = (x, y) =>
    x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
  const invalidate = () => { dirty = true; };
  window.addEventListener('resize', invalidate);

  return {
    invalidate,
    showGraphics(on) {
      graphics = on;
      dirty = true;
    },
    graphics: () => graphics,
    // A frame of the show (320 x 400 RGBA in the program's memory): the source canvas always
    // holds the frame that frameNumber() names.
    frame(ptr, frame) {
      pictureContext.putImageData(program.pixels(ptr, 320, 400), 0, 0);
      look.take(ptr);
      number = frame;
      dirty = true;
    },
    frameNumber: () => number,
    // The text screen anew where the program changed it or the cursor blinks (every 16 frames).
    refreshText(time) {
      const blink = Math.floor(time / 228) % 2 === 0;
      const generation = call('text_generation');
      if (generation !== textGeneration || blink !== blinkOn) {
        textGeneration = generation;
        blinkOn = blink;
        textContext.putImageData(program.pixels(call('text', blink ? 1 : 0), 640, 400), 0, 0);
        if (!graphics) dirty = true;
      }
    },
    keepIntroLine(on) {
      if (on === introLine) return;
      introLine = on;
      dirty = true;
    },
    // Draws the screen anew where something changed since it was last drawn.
    update() {
      if (!dirty) return;
      dirty = false;
      compose();
    },
    // The picture or text screen on the page, CSS pixels.
    place: () => place,
    inside,
    // The row of the text screen at a point of the page, -1 where there is none.
    rowAt(x, y) {
      if (graphics || !inside(x, y)) return -1;
      return Math.floor((y - place.y) / (place.height / 25));
    },
    // Where row r of the text screen is on the page, CSS pixels.
    textRow(r) {
      const dpr = window.devicePixelRatio || 1;
      const p = textPlace(canvasSize(dpr), dpr);
      const height = p.height / 25 / dpr;
      return { x: p.x / dpr, y: p.y / dpr + r * height, width: p.width / dpr, height };
    },
    sharpPlace,
    lookDrawn: () => drawn,
  };
}
