// Compresses every file of the interface build with Brotli and writes the
// C++ table that the program serves from memory.
// usage: node embed-assets.mjs <dist folder> <output .cpp>
import { readdirSync, readFileSync, statSync, writeFileSync, mkdirSync } from "node:fs";
import { join, relative, dirname, sep } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const [distDir, outFile] = process.argv.slice(2);
if (!distDir || !outFile) {
  console.error("usage: embed-assets.mjs <dist> <out.cpp>");
  process.exit(2);
}

function walk(dir) {
  return readdirSync(dir).flatMap((name) => {
    const full = join(dir, name);
    return statSync(full).isDirectory() ? walk(full) : [full];
  });
}

const files = walk(distDir).sort();
if (!files.some((f) => relative(distDir, f) === "index.html")) {
  console.error("embed-assets: the build has no index.html");
  process.exit(1);
}

const parts = [
  "// Generated from the interface build; do not edit.",
  '#include "config/embedded_assets.hpp"',
  "",
  "namespace tessaline::config {",
  "namespace {",
];
const entries = [];
files.forEach((file, i) => {
  const raw = readFileSync(file);
  const packed = brotliCompressSync(raw, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: raw.length },
  });
  const urlPath = "/" + relative(distDir, file).split(sep).join("/");
  const bytes = [];
  for (let j = 0; j < packed.length; j += 24) bytes.push("  " + [...packed.subarray(j, j + 24)].join(",") + ",");
  parts.push(`const std::uint8_t k${i}[] = {`, ...bytes, "};");
  entries.push(`  {${JSON.stringify(urlPath)}, k${i}, ${packed.length}u, ${raw.length}u},`);
});
parts.push("const EmbeddedAsset kTable[] = {", ...entries, "};", "}  // namespace", "");
parts.push(
  "std::span<const EmbeddedAsset> embedded_assets() { return kTable; }",
  "",
  "}  // namespace tessaline::config",
  "",
);
mkdirSync(dirname(outFile), { recursive: true });
writeFileSync(outFile, parts.join("\n"));
