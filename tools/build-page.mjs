#!/usr/bin/env node
// Builds the single document dist/index.html: the markup template with its includes, one
// <style> block, the libraries in their fixed order and last the page's own main script.
// Prints the weight of each section so the page's size can be watched.
import { build } from 'esbuild';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { PAGE_LIBS, WEB_FONT } from './page-libs.mjs';
import { expandIncludes, deferMedia, inlineScript, stripSourceMap, VEIL } from './page-assembly.mjs';
import { inkPlugin } from './ink-story.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const rel = (p) => path.join(ROOT, p);
const MEDIA_DIR = rel('build/media');

async function runGenerator(modulePath, exportName, outPath) {
  const mod = await import(pathToFileURL(rel(modulePath)).href);
  if (typeof mod[exportName] !== 'function') throw new Error(`${modulePath} does not export ${exportName}()`);
  await mod[exportName](outPath);
}

async function buildMediaIfAvailable() {
  const gen = 'tools/media/build-media.mjs';
  if (!existsSync(rel(gen))) return false;
  await runGenerator(gen, 'buildMedia', MEDIA_DIR);
  return true;
}

// The HELM-11 demo object, a binary FBX the RED3O module imports as bytes.
async function buildDemoModel() {
  mkdirSync(MEDIA_DIR, { recursive: true });
  await runGenerator('tools/helm11/build-helm11.mjs', 'buildHelm11', path.join(MEDIA_DIR, 'helm11.fbx'));
}

// The face that draws ⧉ where the platform's monospace fonts have no such glyph.
async function buildSymbolFont() {
  await runGenerator('tools/symbol-font/build-symbol-font.mjs', 'buildSymbolFont', path.join(MEDIA_DIR, 'quill-symbols.otf'));
}

// The glass's edge shadows as bitmap strips.
async function buildEdgeShadows() {
  await runGenerator('tools/glass/build-edge-shadows.mjs', 'buildEdgeShadows', MEDIA_DIR);
}

// VAZAZ's kernels, WebAssembly modules the VAZAZ worker imports as bytes.
async function buildJpegKernel() {
  await runGenerator('tools/wasm/build-jpeg-kernel.mjs', 'buildJpegKernel', rel('build/gen/jpeg-entropy.wasm'));
  await runGenerator('tools/wasm/build-jpeg-kernel.mjs', 'buildCellKernel', rel('build/gen/cell-colours.wasm'));
}

async function loadLibraries() {
  const libs = [];
  for (const lib of PAGE_LIBS) {
    let source;
    if (lib.file) {
      source = readFileSync(rel(lib.file), 'utf8');
    } else {
      // A generated slot stays empty until its generator exists in the tree.
      if (!existsSync(rel(lib.generator))) { console.warn(`build-page: ${lib.name}: no generator yet (${lib.generator}), slot left empty`); continue; }
      mkdirSync(path.dirname(rel(lib.generated)), { recursive: true });
      await runGenerator(lib.generator, lib.exportName, rel(lib.generated));
      source = readFileSync(rel(lib.generated), 'utf8');
    }
    libs.push({ ...lib, source: stripSourceMap(source) });
  }
  return libs;
}

// `import source from './x.js?worker-source'` gives the page a worker's whole script as text, bundled
// on its own, so a worker can start from a Blob URL and the page needs no file beside itself.
const workerSourcePlugin = {
  name: 'worker-source',
  setup(b) {
    b.onResolve({ filter: /\?worker-source$/ }, (args) => ({
      path: path.resolve(args.resolveDir, args.path.replace(/\?worker-source$/, '')),
      namespace: 'worker-source',
    }));
    b.onLoad({ filter: /.*/, namespace: 'worker-source' }, async (args) => {
      const result = await build({
        entryPoints: [args.path], bundle: true, write: false, format: 'iife', target: 'es2020',
        minify: true, legalComments: 'none', logLevel: 'warning',
      });
      return { contents: `export default ${JSON.stringify(result.outputFiles[0].text)};`, loader: 'js' };
    });
  },
};

async function bundleMain() {
  const result = await build({
    entryPoints: [rel('page/main.js')],
    bundle: true,
    write: false,
    format: 'iife',
    target: 'es2020',
    outdir: rel('build/page-bundle'),
    loader: { '.otf': 'dataurl', '.gif': 'dataurl', '.png': 'dataurl', '.mp3': 'dataurl', '.wav': 'dataurl', '.html': 'text', '.txt': 'text' },
    logLevel: 'warning',
    legalComments: 'none',
    plugins: [workerSourcePlugin, inkPlugin()],
  });
  const js = result.outputFiles.find((f) => f.path.endsWith('.js'));
  const css = result.outputFiles.find((f) => f.path.endsWith('.css'));
  return { js: js ? js.text : '', css: css ? css.text : '' };
}

// The stylesheet is asked for at load under a media query that never matches on screen, so
// neither the first paint nor the page's scripts wait for it (a matching one holds both until
// it arrives or fails, which takes a round trip online and as long as the resolver takes
// offline). Its own load event switches it on, so only a sheet that has arrived is applied: a
// failed request leaves a sheet object behind as well, and switching that on would have the
// engine ask for it again, as a sheet the page's scripts then wait for. Without a network it
// never arrives and the fallback face stays.
function webFontLinks() {
  return [
    `<link rel="preconnect" href="${WEB_FONT.stylesheetOrigin}">`,
    `<link rel="preconnect" href="${WEB_FONT.fileOrigin}" crossorigin>`,
    `<link rel="stylesheet" href="${WEB_FONT.stylesheetOrigin}/${WEB_FONT.stylesheetPath}" media="print" onload="this.media='all'" data-web-font>`,
  ].join('\n');
}

function sizeReport(sections) {
  const total = Object.values(sections).reduce((a, b) => a + b, 0);
  const lines = Object.entries(sections).map(([k, v]) => `  ${k.padEnd(12)} ${v.toLocaleString('en-US').padStart(12)} B`);
  lines.push(`  ${'total'.padEnd(12)} ${total.toLocaleString('en-US').padStart(12)} B  (${(total / 11360663 * 100).toFixed(1)} % of the original page's 11,360,663)`);
  return lines.join('\n');
}

async function main() {
  const strictMedia = await buildMediaIfAvailable();
  await buildDemoModel();
  await buildSymbolFont();
  await buildEdgeShadows();
  await buildJpegKernel();
  const libs = await loadLibraries();
  const { js, css } = await bundleMain();

  const template = expandIncludes(rel('page/index.html'), rel('page'));
  const media = deferMedia(template, MEDIA_DIR, { strict: strictMedia });

  // The libraries are carried inert and run by the main script after the first frame, so the
  // gate shows before they are compiled (those marked eager run as the page is parsed). The
  // inert ones come after the main script, and so do the media: the parser runs it, and the gate
  // takes typing, before it has scanned them.
  const libElements = libs.map((l) => ({ ...l, element: inlineScript(l.source, l.name, { deferred: !l.eager }) }));
  const elements = (eager) => libElements.filter((l) => Boolean(l.eager) === eager).map((l) => l.element).join('\n');
  const mainScript = inlineScript(js, 'main');
  const html = media.html
    .replace('<!-- @font -->', () => webFontLinks())
    .replace('<!-- @style -->', () => `<style>\n${css}</style>\n${VEIL.style}`)
    .replace('<!-- @scripts -->', () => `${elements(true)}\n${mainScript}\n${VEIL.lift}\n${media.carriers}\n${elements(false)}`);

  mkdirSync(rel('dist'), { recursive: true });
  writeFileSync(rel('dist/index.html'), html);

  const bytes = (s) => Buffer.byteLength(s, 'utf8');
  // As carried in the document (the deferred ones packed).
  const sum = (section) => libElements.filter((l) => l.section === section).reduce((a, l) => a + bytes(l.element), 0);
  const sections = {
    libraries: sum('libraries'),
    typefaces: sum('typefaces'),
    media: media.bytes,
    styles: bytes(css),
    main: bytes(js),
  };
  sections.markup = bytes(html) - Object.values(sections).reduce((a, b) => a + b, 0);
  console.log(`build-page: dist/index.html\n${sizeReport(sections)}`);
}

main().catch((err) => { console.error(`build-page: ${err.message}`); process.exit(1); });
