// The reference TextMate engine (vscode-textmate on vscode-oniguruma) run on the same grammars and files
// as tokenize_files, with the same output rows; with --dump, the tokens of one file in quillomat-cli's
// "tokens" format instead, so the two can be compared line by line; with --hold, the file is tokenized once
// and every line's end state and binary tokens are kept, as an editor built on this engine keeps a
// highlighted document, so that the process's memory can be set beside ours (bench/highlight-memory.sh).
//
//   node reference.mjs RESOURCES [--repeat N] SCOPE FILE [SCOPE FILE]...
//   node reference.mjs RESOURCES --dump SCOPE FILE
//   node reference.mjs RESOURCES --hold SCOPE FILE
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const args = process.argv.slice(2);
const resources = args.shift();
let repeat = 5;
let dump = false;
let hold = false;
while (args.length && args[0].startsWith('--')) {
  const option = args.shift();
  if (option === '--repeat') repeat = Math.max(1, parseInt(args.shift(), 10));
  else if (option === '--dump') dump = true;
  else if (option === '--hold') hold = true;
}

// Every grammar of the resource folder by scope name, as the editor's collection indexes them, and the
// injection grammars by the scope names of the grammars they are injected into ("injectTo").
const grammarFiles = new Map();
const injectionsByHost = new Map();
const bundles = path.join(resources, 'Bundles');
for (const bundle of fs.readdirSync(bundles)) {
  const syntaxes = path.join(bundles, bundle, 'Syntaxes');
  if (!fs.existsSync(syntaxes)) continue;
  for (const file of fs.readdirSync(syntaxes)) {
    if (!file.endsWith('.json')) continue;
    const full = path.join(syntaxes, file);
    try {
      const grammar = JSON.parse(fs.readFileSync(full, 'utf8'));
      const scope = grammar.scopeName;
      if (scope) grammarFiles.set(scope, full);
      if (scope && grammar.injectionSelector) {
        for (const host of grammar.injectTo ?? []) {
          if (!injectionsByHost.has(host)) injectionsByHost.set(host, []);
          injectionsByHost.get(host).push(scope);
          injectionsByHost.get(host).sort();
        }
      }
    } catch { /* the editor skips it as well */ }
  }
}

const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
const registry = new vsctm.Registry({
  onigLib: Promise.resolve({
    createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
    createOnigString: (text) => new oniguruma.OnigString(text),
  }),
  getInjections: (scope) => injectionsByHost.get(scope),
  loadGrammar: async (scope) => {
    const file = grammarFiles.get(scope);
    return file ? vsctm.parseRawGrammar(fs.readFileSync(file, 'utf8'), file) : null;
  },
});

// The editor ends lines at CR, LF, CR LF, U+0085, U+2028 and U+2029.
const splitLines = (text) => text.split(/\r\n|[\r\n\u0085\u2028\u2029]/);

function tokenizeAll(grammar, lines, visit) {
  let stack = vsctm.INITIAL;
  for (let i = 0; i < lines.length; i++) {
    const result = grammar.tokenizeLine(lines[i], stack);
    if (visit) visit(i, lines[i], result.tokens);
    stack = result.ruleStack;
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

for (let i = 0; i + 1 < args.length; i += 2) {
  const [scope, file] = [args[i], args[i + 1]];
  const grammar = await registry.loadGrammar(scope);
  if (!grammar) {
    console.error(`reference: no grammar ${scope}`);
    process.exitCode = 1;
    continue;
  }
  const bytes = fs.readFileSync(file);
  let lines = splitLines(bytes.toString('utf8'));
  // A final line break ends the last line; it does not start an empty one.
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  if (hold) {
    const held = [];
    let state = vsctm.INITIAL;
    for (const line of lines) {
      const result = grammar.tokenizeLine2(line, state);
      state = result.ruleStack;
      held.push({ state, tokens: result.tokens });
    }
    globalThis.gc?.();
    console.log(`${path.basename(file)}\t${held.length} lines held\theap ${(process.memoryUsage().heapUsed / 1048576).toFixed(1)} MB`);
    continue;
  }
  if (dump) {
    const out = [];
    tokenizeAll(grammar, lines, (index, line, tokens) => {
      let previous = null;
      for (const token of tokens) {
        const start = Math.min(token.startIndex, line.length);
        const end = Math.min(token.endIndex, line.length);
        if (end <= start) continue;
        const scopes = token.scopes.join(' ');
        if (previous && previous.scopes === scopes && previous.end === start) previous.end = end;
        else out.push((previous = { line: index + 1, start, end, scopes }));
      }
    });
    process.stdout.write(out.map((t) => `${t.line}\t${t.start}\t${t.end}\t${t.scopes}\n`).join(''));
    continue;
  }
  const times = [];
  let cold = 0;
  for (let run = 0; run <= repeat; run++) {
    const start = process.hrtime.bigint();
    tokenizeAll(grammar, lines, null);
    const elapsed = Number(process.hrtime.bigint() - start) / 1e6;
    if (run === 0) cold = elapsed;
    else times.push(elapsed);
  }
  const typical = median(times);
  console.log([path.basename(file), lines.length, bytes.length, cold.toFixed(1), typical.toFixed(1),
               (lines.length / (typical / 1000)).toFixed(0),
               (bytes.length / (1024 * 1024) / (typical / 1000)).toFixed(2)].join('\t'));
}
