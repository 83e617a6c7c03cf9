// The JavaScript checks of scripts/lint: the web page's scripts, its
// service worker and the tests' CommonJS modules, with eslint's
// recommended rules. The modules come from tests/web/package-lock.json.
'use strict';

const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  js.configs.recommended,
  {
    rules: {
      'no-unused-vars': ['error', { caughtErrors: 'none' }],
      eqeqeq: 'error',
      'no-var': 'error',
      'prefer-const': 'error',
      strict: ['error', 'global'],
    },
  },
  {
    // The page's classic scripts, in the order index.html loads them: the
    // program's load (cubrixProgram), the widget's Terminal, the program's
    // createCubrix, the page's rules (also a CommonJS module, for node's
    // test runner) and the page.
    files: ['platform/web/site/cubrix_load.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
    rules: { 'no-unused-vars': ['error', { varsIgnorePattern: '^cubrixProgram$' }] },
  },
  {
    files: ['platform/web/site/cubrix_page_logic.js'],
    languageOptions: { sourceType: 'script', globals: { ...globals.browser, module: 'writable' } },
  },
  {
    files: ['platform/web/site/cubrix_page.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.browser,
        cubrixProgram: 'readonly',
        Terminal: 'readonly',
        createCubrix: 'readonly',
        cubrixPageLogic: 'readonly',
      },
    },
  },
  {
    files: ['platform/web/site/service-worker.js'],
    languageOptions: { sourceType: 'script', globals: globals.serviceworker },
  },
  {
    files: ['**/*.cjs'],
    languageOptions: { sourceType: 'commonjs', globals: globals.node },
  },
];
