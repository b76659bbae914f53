// ESLint for the page, its build tools, tests and benchmarks (`make lint-page`).
import js from '@eslint/js';
import globals from 'globals';

// The classic scripts the built page loads before its main script, each leaving one global.
const PAGE_LIBRARIES = {
  THREE: 'readonly',
  QUILL_FONTS: 'readonly',
  QuillGif: 'readonly',
  fflate: 'readonly',
  inkjs: 'readonly',
};

// `api?.fn?.()` turns a renamed or missing function into a silent no-op.
const OPTIONAL_CALL = {
  selector: 'CallExpression[optional=true] > MemberExpression.callee[optional=true]',
  message: 'call the method; a missing one should fail loudly',
};

// Subsystems meet in main.js, never by importing one another: a module under page/<folder>/ may
// import from its own folder, from the shared kit/ and stage/, and from outside page/ (the
// build's generated media), nothing else. One block per depth below page/, since the rule sees
// only the import's text: from page/a/b/c.js, `../../x/` is another folder, `../x/` is not.
const SHARED_FOLDERS = ['kit', 'stage'];
// Deeper than any folder the page has.
const FOLDER_DEPTHS = [1, 2, 3, 4, 5, 6];
const boundaryBlocks = FOLDER_DEPTHS.map((depth) => ({
  files: [`page/*/${'*/'.repeat(depth - 1)}*.js`],
  rules: {
    'no-restricted-imports': ['error', {
      patterns: [{
        regex: `^(\\.\\./){${depth}}(?!(${SHARED_FOLDERS.join('|')})/|\\.\\./)`,
        message: 'another subsystem reaches this module through main.js: take it as a dependency, or move what is truly shared to kit/',
      }],
    }],
  },
}));

export default [
  {
    // host/bridge holds script templates with placeholders the host fills in; they are not
    // JavaScript until then, and the host's own lint covers host/.
    ignores: ['node_modules/', 'dist/', 'build/', 'build-*/', 'host/'],
  },
  js.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      'no-unused-vars': ['error', { args: 'after-used', argsIgnorePattern: '^_', caughtErrors: 'none', ignoreRestSiblings: true }],
      'no-empty': ['error', { allowEmptyCatch: true }],
    },
  },
  {
    files: ['page/**/*.js'],
    languageOptions: { sourceType: 'module', globals: { ...globals.browser, ...PAGE_LIBRARIES } },
  },
  {
    // Subsystems meet in main.js, by arguments; the diagnostics handle is for tests only.
    files: ['page/**/*.js'],
    ignores: ['page/main.js'],
    rules: {
      'no-restricted-properties': ['error',
        { object: 'window', property: 'QUILL', message: 'take what you need as a dependency from main.js' },
        { object: 'globalThis', property: 'QUILL', message: 'take what you need as a dependency from main.js' },
        { object: 'self', property: 'QUILL', message: 'take what you need as a dependency from main.js' }],
      'no-restricted-globals': ['error', { name: 'QUILL', message: 'take what you need as a dependency from main.js' }],
      'no-restricted-syntax': ['error', OPTIONAL_CALL],
    },
  },
  {
    // Everything audible passes the sound engine: no module makes media or audio contexts of its own.
    files: ['page/**/*.js'],
    ignores: ['page/main.js', 'page/sound/**'],
    rules: {
      'no-restricted-syntax': ['error', OPTIONAL_CALL, {
        selector: 'NewExpression[callee.name=/^(Audio|AudioContext|webkitAudioContext|OfflineAudioContext)$/]',
        message: 'play sound through the sound engine (page/sound/), which main.js hands out',
      }],
    },
  },
  ...boundaryBlocks,
  {
    // The GIF encoder's worker and the code it shares with the page.
    files: ['page/red3o/render/encoder/**/*.js', 'page/red3o/render/gif/**/*.js'],
    languageOptions: { globals: { ...globals.browser, ...globals.worker } },
  },
  {
    // Node: build tools, tests and benchmarks. Tests and benchmarks also hand functions to the
    // page (page.evaluate), which run there with the page's globals and its diagnostics handle.
    files: ['**/*.mjs', 'tools/**/*.js', 'bench/**/*.js'],
    languageOptions: {
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser, ...PAGE_LIBRARIES, QUILL: 'readonly' },
    },
  },
];
