// Compares two token listings in quillomat-cli's "tokens" format, line by line of the source file: how
// many source lines got different tokens, and the first few of them side by side.
//
//   node compare-tokens.mjs OURS REFERENCE [EXAMPLES]
import fs from 'node:fs';

const [oursFile, referenceFile, examplesArgument] = process.argv.slice(2);
const examples = parseInt(examplesArgument ?? '3', 10);

function byLine(file) {
  const lines = new Map();
  for (const row of fs.readFileSync(file, 'utf8').split('\n')) {
    if (!row) continue;
    const line = parseInt(row, 10);
    if (!lines.has(line)) lines.set(line, []);
    lines.get(line).push(row);
  }
  return lines;
}

const ours = byLine(oursFile);
const reference = byLine(referenceFile);
const all = [...new Set([...ours.keys(), ...reference.keys()])].sort((a, b) => a - b);
const differing = all.filter((line) => (ours.get(line) ?? []).join('\n') !== (reference.get(line) ?? []).join('\n'));
console.log(`${differing.length} of ${all.length} lines differ`);
for (const line of differing.slice(0, examples)) {
  console.log(`  line ${line}, ours:`);
  for (const row of ours.get(line) ?? []) console.log(`    ${row}`);
  console.log(`  line ${line}, reference:`);
  for (const row of reference.get(line) ?? []) console.log(`    ${row}`);
}
