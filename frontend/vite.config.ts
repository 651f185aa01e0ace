import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { readFileSync } from "node:fs";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";
import { UNSET_SETTINGS } from "./services/settings/app_settings";

// /settings.json: the build's settings (CMake writes them and names the file in
// TESSALINE_SETTINGS_FILE); addresses that lead nowhere when none are given.

function buildSettings(): Plugin {
  const file = process.env.TESSALINE_SETTINGS_FILE;
  const text = () => (file ? readFileSync(file, "utf8") : JSON.stringify(UNSET_SETTINGS) + "\n");
  return {
    name: "tessaline-settings",
    generateBundle() {
      this.emitFile({ type: "asset", fileName: "settings.json", source: text() });
    },
  };
}

// Libraries grouped into named scripts; the root page preloads only those its
// first screen imports.
const VENDOR_CHUNKS: [string, RegExp][] = [
  ["icons", /\/node_modules\/lucide-react\//],
  // tslib serves both the dialogs' scroll lock and supabase-js: with the
  // interface's libraries, so the start page does not load supabase-js for it.
  ["ui", /\/node_modules\/(radix-ui|@radix-ui|sonner|next-themes|@floating-ui|tslib)\//],
  ["supabase", /\/node_modules\/@supabase\//],
  // zod checks the settings at start; the form library waits for a form.
  ["zod", /\/node_modules\/zod\//],
  ["forms", /\/node_modules\/(@hookform|react-hook-form)\//],
  ["vendor", /\/node_modules\/(react|react-dom|react-router|scheduler|cookie|set-cookie-parser)\//],
];

// Screens are not named here: naming a chunk pulls the modules it imports
// into it, and the root page then loaded every screen for their shared
// libraries. The lazy imports in routes.tsx give each screen its own chunk.
// The platform client outranks the vendor groups, so whatever a page imports
// it stays in its own chunk.
const CHUNK_GROUPS = [
  { name: "platform", test: /\/frontend\/platform\//, priority: 30 },
  ...VENDOR_CHUNKS.map(([name, test]) => ({ name, test, priority: 25 })),
  // The services the frame needs, in the chunk end-to-end tests import from
  // the page; the editor's services and the account client (with supabase-js)
  // stay behind their lazy imports.
  { name: "service", test: /\/frontend\/services\/(?!editor\/|entry\.ts|account\/account_client)/, priority: 20 },
];

// The build is embedded into the program; file names are role-TAG.ext.
export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss(), buildSettings()],
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    modulePreload: { polyfill: false },
    target: "es2022",
    rollupOptions: {
      // The platform client and the services are also entries, so their
      // chunks keep named exports that end-to-end tests import from the page.
      // The services' entry is a module of its own: the page imports only the
      // services' index, so the account client and the editor's storage load
      // when a screen asks for them, not at start.
      input: { index: "index.html", platform: "platform/index.ts", service: "services/entry.ts" },
      preserveEntrySignatures: "exports-only",
      output: {
        minifyInternalExports: false,
        codeSplitting: { groups: CHUNK_GROUPS },
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
      },
    },
  },
  test: {
    projects: [
      {
        extends: true,
        test: {
          name: "unit",
          include: ["{platform,shell,services,editor_core,editor,test/double}/**/*.test.{ts,tsx}"],
          environment: "jsdom",
          setupFiles: ["test/setup_dom.ts"],
          // The first lazy page chunk can take seconds to load on a busy machine.
          testTimeout: 15_000,
        },
      },
      {
        extends: true,
        test: {
          name: "integration",
          include: ["test/integration/**/*.test.ts"],
          environment: "node",
          testTimeout: 30_000,
        },
      },
      {
        extends: true,
        test: { name: "bench", include: ["bench/**/*.bench.{ts,tsx}"], environment: "node" },
      },
    ],
  },
});
