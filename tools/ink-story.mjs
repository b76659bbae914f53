// Compiles the story's ink source into the JSON that the page's ink runtime plays. Runs at page
// build time only: the page carries the compiled story, never the compiler.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import path from 'node:path';

const require = createRequire(import.meta.url);
const { Compiler } = require('inkjs/compiler/Compiler');
const { CompilerOptions } = require('inkjs/compiler/CompilerOptions');

/** The compiled-story format the page's runtime reads. */
export const INK_FORMAT = 21;

/**
 * Compiles ink source to its JSON text. Throws an Error whose `problems` lists every
 * `{ line, text }` the compiler reported, and whose message names `file:line` of the first.
 */
export function compileInk(source, file = 'story.ink') {
  const reported = [];
  const options = new CompilerOptions(null, [], false, (message, type) => reported.push({ message, type }));
  const compiler = new Compiler(source, options);
  let story = null;
  try {
    story = compiler.Compile();
  } catch { /* the errors are in `reported` */ }
  // Type 2 is an error; warnings (1) and author notes (0) do not stop the build.
  const errors = reported.filter((r) => r.type === 2).map(({ message }) => {
    const m = /line (\d+):\s*(.*)$/s.exec(message);
    return m ? { line: Number(m[1]), text: m[2] } : { line: 0, text: message.replace(/^ERROR:\s*/, '') };
  });
  if (errors.length || !story) {
    const first = errors[0] || { line: 0, text: 'compilation failed' };
    const err = new Error(`${file}:${first.line}: ${first.text}${errors.length > 1 ? ` (and ${errors.length - 1} more)` : ''}`);
    err.problems = errors;
    throw err;
  }
  const json = story.ToJson();
  const format = JSON.parse(json).inkVersion;
  if (format !== INK_FORMAT) throw new Error(`${file}: compiled to ink format ${format}, the page reads ${INK_FORMAT}`);
  return json;
}

/**
 * esbuild plugin: `import X from '…/scene.ink'` yields the compiled JSON text. A compile error
 * fails the build and points at the ink file's line.
 */
export function inkPlugin() {
  return {
    name: 'ink',
    setup(build) {
      build.onLoad({ filter: /\.ink$/ }, (args) => {
        const source = readFileSync(args.path, 'utf8');
        const rel = path.relative(process.cwd(), args.path);
        try {
          return { contents: `export default ${JSON.stringify(compileInk(source, rel))};`, loader: 'js', watchFiles: [args.path] };
        } catch (err) {
          const problems = err.problems && err.problems.length ? err.problems : [{ line: 0, text: err.message }];
          const lines = source.split('\n');
          return {
            errors: problems.map(({ line, text }) => ({
              text,
              location: line > 0 ? { file: rel, line, column: 0, lineText: lines[line - 1] ?? '' } : { file: rel },
            })),
          };
        }
      });
    },
  };
}
