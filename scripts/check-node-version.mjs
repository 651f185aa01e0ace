// Checks the running Node.js against the "engines.node" range of a
// package.json (">=X.Y.Z", "^X.Y.Z" or alternatives joined by "||").
// usage: node check-node-version.mjs <package.json>
import { readFileSync } from "node:fs";

const file = process.argv[2];
const wanted = JSON.parse(readFileSync(file, "utf8")).engines?.node;
if (!wanted) process.exit(0);

const parse = (text) => text.replace(/^v/, "").split(".").map((n) => Number.parseInt(n, 10) || 0);
const compare = (a, b) => a[0] - b[0] || a[1] - b[1] || a[2] - b[2];
const have = parse(process.versions.node);

function satisfies(range) {
  const m = /^\s*(>=|\^)?\s*v?(\d+(?:\.\d+){0,2})\s*$/.exec(range);
  if (!m) throw new Error(`unsupported engines range: ${range}`);
  const floor = parse(m[2]);
  if (compare(have, floor) < 0) return false;
  return m[1] === "^" ? have[0] === floor[0] : true;
}

if (!wanted.split("||").some(satisfies)) {
  console.error(
    `[setup] The interface needs Node.js ${wanted} (${file}); this machine has ${process.versions.node}.\n` +
      "[setup] Install a newer Node.js (for example from nodesource or nvm) and run the set-up again.",
  );
  process.exit(1);
}
