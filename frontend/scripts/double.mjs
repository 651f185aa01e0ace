// Starts the loopback double (test/double/main.ts) as its own process;
// Vite's module runner compiles the TypeScript on the way.
import { fileURLToPath } from "node:url";
import { runnerImport } from "vite";

const entry = fileURLToPath(new URL("../test/double/main.ts", import.meta.url));
const { module } = await runnerImport(entry, { configFile: false, logLevel: "error" });
await module.main(process.argv.slice(2));
