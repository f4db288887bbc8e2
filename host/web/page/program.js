// The compiled program as the page reaches it: its calls by name, and the strings and pictures
// it hands over in its memory.
/* exported createProgram */
function createProgram() {
  let stringBuffer = 0;
  const call = (name, ...args) => Module['_korvid_' + name](...args);
  const program = {
    call,
    // The player's calls are there only where the page was built with them.
    has: (name) => Boolean(Module['_korvid_' + name]),
    started: () => Boolean(Module.calledRun),
    string: (ptr) => UTF8ToString(ptr),
    // An RGBA picture in the program's memory, as a canvas takes it.
    pixels(ptr, width, height) {
      return new ImageData(new Uint8ClampedArray(HEAPU8.buffer, ptr, width * height * 4),
                           width, height);
    },
    // Calls use(pointer) with value as a C string, in one buffer kept for the page's life.
    withString(value, use) {
      if (!stringBuffer) stringBuffer = _malloc(256);
      stringToUTF8(value, stringBuffer, 256);
      return use(stringBuffer);
    },
    // A key by its place on the keyboard (KeyboardEvent.code); true where the show took it.
    key(code, modifiers = 0) {
      return program.withString(code, (p) => call('key', p, modifiers)) !== 0;
    },
  };
  return program;
}
