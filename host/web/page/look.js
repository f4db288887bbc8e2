// The vga look: the program's own shader and tables, drawn by WebGL 2 on a canvas over the
// sharp one. Without WebGL 2 the sharp canvas stays, and so it does where the look's drawing
// holds the page back (a huge canvas, a slow graphics unit): the page turns to sharp, and says so.
/* exported createLook */
function createLook(canvas, program) {
  const kWindow = 2000;      // ms over which the page's drawing is watched ...
  const kFewest = 20;        // ... and the fewest pictures a second that keep up
  const call = program.call;
  let watched = [];          // the animation frames' times while the look draws
  let turned = false;        // the page turned to sharp once: a look chosen after is kept
  let held = false;          // for tests of the drawing: never turned, however slow
  const frame = new Uint8Array(320 * 400 * 4);  // the frame on screen, RGBA
  let changed = true;
  let tried = false;
  let gl = null;
  let placeAt = null;  // the shader's uniform
  let tables = '';

  function setUp() {
    tried = true;
    const context = canvas.getContext('webgl2', { alpha: false, antialias: false, depth: false });
    if (!context) return;
    const compile = (type, fragment) => {
      const shader = context.createShader(type);
      context.shaderSource(shader, program.string(call('look_shader', fragment)));
      context.compileShader(shader);
      if (!context.getShaderParameter(shader, context.COMPILE_STATUS)) {
        console.info('korvid: the look\'s shader does not compile: ' +
                     context.getShaderInfoLog(shader));
        return null;
      }
      return shader;
    };
    const vertex = compile(context.VERTEX_SHADER, 0);
    const fragment = compile(context.FRAGMENT_SHADER, 1);
    if (!vertex || !fragment) return;
    const shaders = context.createProgram();
    context.attachShader(shaders, vertex);
    context.attachShader(shaders, fragment);
    context.linkProgram(shaders);
    if (!context.getProgramParameter(shaders, context.LINK_STATUS)) {
      console.info('korvid: the look\'s shader does not link: ' +
                   context.getProgramInfoLog(shaders));
      return;
    }
    context.useProgram(shaders);
    ['picture', 'columns', 'rows'].forEach((name, i) => {
      context.uniform1i(context.getUniformLocation(shaders, name), i);
      context.activeTexture(context.TEXTURE0 + i);
      context.bindTexture(context.TEXTURE_2D, context.createTexture());
      context.texParameteri(context.TEXTURE_2D, context.TEXTURE_MIN_FILTER, context.NEAREST);
      context.texParameteri(context.TEXTURE_2D, context.TEXTURE_MAG_FILTER, context.NEAREST);
      context.texParameteri(context.TEXTURE_2D, context.TEXTURE_WRAP_S, context.CLAMP_TO_EDGE);
      context.texParameteri(context.TEXTURE_2D, context.TEXTURE_WRAP_T, context.CLAMP_TO_EDGE);
    });
    context.bindVertexArray(context.createVertexArray());
    placeAt = context.getUniformLocation(shaders, 'place');
    gl = context;
  }

  // Draws the frame in the look, at p, into the canvas of width x height; false without WebGL 2.
  function draw(p, width, height) {
    if (!tried) setUp();
    if (!gl) return false;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const key = p.width + 'x' + p.height;
    if (tables !== key) {
      tables = key;
      const at = call('look_tables', p.width, p.height);  // may grow the memory first
      const values = HEAP16.subarray(at >> 1);
      gl.activeTexture(gl.TEXTURE1);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA16UI, p.width, 1, 0, gl.RGBA_INTEGER,
                    gl.UNSIGNED_SHORT,
                    new Uint16Array(values.buffer, values.byteOffset, p.width * 4));
      gl.activeTexture(gl.TEXTURE2);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA16I, p.height, 1, 0, gl.RGBA_INTEGER, gl.SHORT,
                    values.subarray(p.width * 4, (p.width + p.height) * 4));
    }
    if (changed) {
      changed = false;
      gl.activeTexture(gl.TEXTURE0);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8UI, 320, 400, 0, gl.RGBA_INTEGER,
                    gl.UNSIGNED_BYTE, frame);
    }
    gl.viewport(0, 0, width, height);
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.viewport(p.x, height - p.y - p.height, p.width, p.height);
    gl.uniform2i(placeAt, p.x, height - 1 - p.y);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
    return true;
  }

  return {
    // At each animation frame, whether the look is drawn: where the page has drawn fewer than
    // kFewest pictures a second with it over kWindow, the look turns to sharp, once: a look
    // chosen after that (F10) is kept. Gives the line that says so.
    keepUp(time, drawing) {
      if (!drawing || turned || held) {
        watched = [];
        return null;
      }
      watched.push(time);
      while (watched.length && watched[0] < time - kWindow) watched.shift();
      const span = time - watched[0];
      if (span < kWindow * 0.9 || watched.length >= kFewest * kWindow / 1000) return null;
      const rate = (watched.length * 1000 / span).toFixed(0);
      watched = [];
      turned = true;
      program.call('set_look', 1);
      return `korvid: look sharp: the vga look drew ${rate} pictures a second at ` +
          `${canvas.width} x ${canvas.height}`;
    },
    // For tests that compare the look's drawing, on machines of any speed: it never turns.
    hold() { held = true; },
    // The frame on screen (320 x 400 RGBA in the program's memory), for the next drawing.
    take(ptr) {
      frame.set(HEAPU8.subarray(ptr, ptr + frame.length));
      changed = true;
    },
    draw,
    show(on) { canvas.style.display = on ? 'block' : 'none'; },
    // For tests: the canvas against the CPU's drawing of the same frame, its rows' brightness,
    // and that of the picture's row each shows (0 outside the picture); null where the look is
    // not drawn. placeOf(size) is the picture's place on a canvas of that size.
    check(placeOf, number) {
      const width = canvas.width;
      const height = canvas.height;
      if (!gl || canvas.style.display === 'none') return null;
      // Drawn again and read at once: the canvas keeps no drawing past its frame.
      const p = placeOf({ width, height });
      changed = true;
      draw(p, width, height);
      const shown = new Uint8Array(width * height * 4);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, shown);
      const input = _malloc(frame.length);
      HEAPU8.set(frame, input);
      const at = call('look_reference', input, width, height);  // may grow the memory first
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
          if ((i & 3) !== 3) source[y] += frame[line + i];
        }
      }
      return { frame: number, width, height, largest, rows, source };
    },
  };
}
