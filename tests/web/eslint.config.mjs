// The project's JavaScript, linted: the page's script (classic scripts that emscripten puts into
// the page beside its runtime), the page's tests and the benchmark that drives the page. Run in
// tests/web as `npm run lint`, which lints from the project's root.
import js from '@eslint/js';
import globals from 'globals';

// What emscripten's runtime gives the page's script.
const runtime = {
  Module: 'writable', HEAPU8: 'readonly', HEAP16: 'readonly', HEAP32: 'readonly',
  UTF8ToString: 'readonly', stringToUTF8: 'readonly', _malloc: 'readonly', _free: 'readonly',
};
// And what the tests call inside the page, beside its hooks on window.
const inThePage = {
  ...runtime, _korvid_jump: 'readonly', _korvid_paused: 'readonly', _korvid_round: 'readonly',
  _korvid_time_of_day: 'readonly', _korvid_captions: 'readonly', _korvid_flashes: 'readonly',
};

export default [
  { ignores: ['build/**', '**/node_modules/**'] },
  js.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: 'error', reportUnusedInlineConfigs: 'error' },
    rules: {
      eqeqeq: 'error',
      'no-var': 'error',
      'prefer-const': 'error',
      'no-shadow': 'error',
    },
  },
  {
    // What the browsers of 2020 and emscripten's own JavaScript tools read.
    files: ['host/**/*.js'],
    languageOptions: {
      ecmaVersion: 2020, sourceType: 'script', globals: { ...globals.browser, ...runtime },
    },
    rules: {
      // The optimizer emscripten runs over the page's script drops a declaration that
      // destructures (const { a } = b) and breaks a for-of that does; parameters destructure
      // safely. It turns 'use strict' into null, so the page's script is written for either mode.
      'no-restricted-syntax': ['error', {
        selector: 'VariableDeclarator[id.type!="Identifier"]',
        message: "emscripten's optimizer drops this declaration: destructure in parameters",
      }],
    },
  },
  {
    files: ['**/*.mjs'],
    languageOptions: {
      sourceType: 'module', globals: { ...globals.node, ...globals.browser, ...inThePage },
    },
  },
];
