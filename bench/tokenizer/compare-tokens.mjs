// Compares two token listings in quillomat-cli's "tokens" format, line by line of the source file: how
// many source lines got different tokens, the share of UTF-16 units that got the same scope path, and the
// first few differing lines side by side.
//
//   node compare-tokens.mjs OURS REFERENCE [EXAMPLES]
//   node compare-tokens.mjs --agreement OURS REFERENCE     one line: units, same units, per cent
import fs from 'node:fs';

const args = process.argv.slice(2);
const agreementOnly = args[0] === '--agreement';
if (agreementOnly) args.shift();
const [oursFile, referenceFile, examplesArgument] = args;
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

// The scope path of every unit a line's rows cover.
function unitPaths(rows) {
  const paths = [];
  for (const row of rows ?? []) {
    const [, start, end, scopes] = row.split('\t');
    for (let unit = parseInt(start, 10); unit < parseInt(end, 10); unit++) paths[unit] = scopes;
  }
  return paths;
}

const ours = byLine(oursFile);
const reference = byLine(referenceFile);
const all = [...new Set([...ours.keys(), ...reference.keys()])].sort((a, b) => a - b);
let units = 0;
let same = 0;
const differing = [];
for (const line of all) {
  const a = ours.get(line) ?? [];
  const b = reference.get(line) ?? [];
  if (a.join('\n') === b.join('\n')) {
    for (const row of a) {
      const [, start, end] = row.split('\t');
      units += end - start;
      same += end - start;
    }
    continue;
  }
  differing.push(line);
  const pathsA = unitPaths(a);
  const pathsB = unitPaths(b);
  const length = Math.max(pathsA.length, pathsB.length);
  for (let unit = 0; unit < length; unit++) {
    if (pathsA[unit] === undefined && pathsB[unit] === undefined) continue;
    units++;
    if (pathsA[unit] === pathsB[unit]) same++;
  }
}
const percent = units ? (100 * same / units).toFixed(2) : '100.00';
if (agreementOnly) {
  console.log(`${units}\t${same}\t${percent}`);
} else {
  console.log(`${differing.length} of ${all.length} lines differ; ${percent}% of ${units} UTF-16 units agree`);
  for (const line of differing.slice(0, examples)) {
    console.log(`  line ${line}, ours:`);
    for (const row of ours.get(line) ?? []) console.log(`    ${row}`);
    console.log(`  line ${line}, reference:`);
    for (const row of reference.get(line) ?? []) console.log(`    ${row}`);
  }
}
