// The scripts the page carries before its own main script, in the order they must run.
// Each entry is either a file from node_modules (inlined as published, source-map comment
// stripped) or a script generated at build time by one of our tools.
export const PAGE_LIBS = [
  { name: 'three.js r128', section: 'libraries', file: 'node_modules/three/build/three.min.js' },
  // r133 is the earliest revision whose FontLoader and TextGeometry are classic scripts
  // attaching to the global THREE, which is what the r128 core needs beside it.
  { name: 'FontLoader r133', section: 'libraries', file: 'node_modules/three-r133/examples/js/loaders/FontLoader.js' },
  { name: 'TextGeometry r133', section: 'libraries', file: 'node_modules/three-r133/examples/js/geometries/TextGeometry.js' },
  { name: 'typeface table', section: 'typefaces', generated: 'build/gen/quill-fonts.js', generator: 'tools/build-fonts.mjs', exportName: 'buildFonts' },
  { name: 'GLTFLoader r128', section: 'libraries', file: 'node_modules/three/examples/js/loaders/GLTFLoader.js' },
  { name: 'OBJLoader r128', section: 'libraries', file: 'node_modules/three/examples/js/loaders/OBJLoader.js' },
  // The DEFLATE decoder runs as the page is parsed too (30 KB): the others are carried packed,
  // and it unpacks them in step with the page's clock.
  { name: 'fflate 0.6.9', section: 'libraries', file: 'node_modules/fflate/umd/index.js', eager: true },
  { name: 'FBXLoader r128', section: 'libraries', file: 'node_modules/three/examples/js/loaders/FBXLoader.js' },
  { name: 'GIF encoder', section: 'libraries', generated: 'build/gen/gif-encoder.js', generator: 'tools/build-gif-encoder.mjs', exportName: 'buildGifEncoder' },
  // The game is set up before the first frame (a returning player's save is read at the gate),
  // so its runtime runs as the page is parsed; every other library but the DEFLATE decoder
  // waits for the first frame.
  { name: 'ink runtime', section: 'libraries', file: 'node_modules/inkjs/dist/ink.js', eager: true },
];

// Where the page asks for its web font. The fallback stack of --mono applies until (and
// unless) it arrives, so nothing waits for it.
export const WEB_FONT = {
  stylesheetOrigin: 'https://fonts.googleapis.com',
  fileOrigin: 'https://fonts.gstatic.com',
  stylesheetPath: 'css2?family=JetBrains+Mono:wght@400;500;700;800&display=swap',
};
