// Times DuckDB's CSV reader on the big table of bench_table_big and writes
// the medians as a Google Benchmark JSON file for bench/summarise.py.
//
// One query per repetition and thread count: read_csv with the ten columns
// given as DOUBLE and the sum of every column, so that every value of the
// file is parsed (a count alone would let the reader skip the numbers).
// The repetitions of the thread counts are interleaved, so that a change of
// load reaches every count alike.
//
// usage: node bench/table_duckdb.mjs TABLE_FILE OUT_JSON REPETITIONS THREADS...
// Cases: table_big/<threads>/duckdb and table_big_calls/<threads>/duckdb
// (the same timing, held against the one-call read and the three calls).
import { createRequire } from 'node:module';
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(join(dirname(fileURLToPath(import.meta.url)), 'duckdb', 'package.json'));
const duckdb = require('@duckdb/node-api');

const [file, out, repsText, ...threadTexts] = process.argv.slice(2);
if (!file || !out || !repsText || threadTexts.length === 0) {
  console.error('usage: table_duckdb.mjs TABLE_FILE OUT_JSON REPETITIONS THREADS...');
  process.exit(2);
}
const reps = Number(repsText);
const threads = threadTexts.map(Number);

const columns = Array.from({ length: 10 }, (_, i) => `'c${i}': 'DOUBLE'`).join(', ');
const sums = Array.from({ length: 10 }, (_, i) => `sum(c${i})`).join(', ');
const quoted = file.replaceAll("'", "''");
const query = `SELECT count(*), ${sums} FROM read_csv('${quoted}', delim=' ', header=false, ` +
  `columns={${columns}})`;

const instance = await duckdb.DuckDBInstance.create(':memory:');
const connection = await instance.connect();

async function timeOnce(t) {
  await connection.run(`SET threads = ${t}`);
  const start = process.hrtime.bigint();
  const reader = await connection.runAndReadAll(query);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const row = reader.getRows()[0];
  return { seconds, rows: Number(row[0]) };
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const k = s.length >> 1;
  return s.length % 2 ? s[k] : (s[k - 1] + s[k]) / 2;
};

await timeOnce(threads[0]);  // warms the page cache and the library
const times = new Map(threads.map((t) => [t, []]));
let rows = 0;
for (let r = 0; r < reps; ++r) {
  // The order of the counts turns every round.
  const order = r % 2 ? [...threads].reverse() : threads;
  for (const t of order) {
    const { seconds, rows: n } = await timeOnce(t);
    times.get(t).push(seconds);
    rows = n;
  }
}

const benchmarks = [];
for (const t of threads) {
  for (const name of ['table_big', 'table_big_calls']) {
    benchmarks.push({
      name: `${name}/${t}/duckdb_median`,
      run_name: `${name}/${t}/duckdb`,
      run_type: 'aggregate',
      aggregate_name: 'median',
      repetitions: reps,
      real_time: median(times.get(t)) * 1e9,
      time_unit: 'ns',
      rows,
    });
  }
}
writeFileSync(out, JSON.stringify({ context: { duckdb: duckdb.version() }, benchmarks }, null, 1));
