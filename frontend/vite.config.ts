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

// Libraries grouped into the named scripts the root page preloads.
const VENDOR_CHUNKS: [string, RegExp][] = [
  ["icons", /\/node_modules\/lucide-react\//],
  ["supabase", /\/node_modules\/@supabase\//],
  ["forms", /\/node_modules\/(zod|@hookform)\//],
  ["ui", /\/node_modules\/(radix-ui|@radix-ui|sonner|next-themes|@floating-ui)\//],
  ["vendor", /\/node_modules\/(react|react-dom|react-router|react-hook-form|scheduler|cookie|set-cookie-parser)\//],
];

// Screens load on first use, each in its own chunk.
const PAGE_CHUNKS: [string, string][] = [
  ["/frontend/shell/pages/auth_page.", "auth-page"],
  ["/frontend/shell/pages/projects_page.", "projects-page"],
  ["/frontend/editor/editor_page.", "editor-page"],
];

function chunkOf(id: string): string | undefined {
  for (const [path, name] of PAGE_CHUNKS) if (id.includes(path)) return name;
  for (const [name, pattern] of VENDOR_CHUNKS) if (pattern.test(id)) return name;
  if (id.includes("/frontend/platform/")) return "platform";
  if (id.includes("/frontend/services/editor/")) return "editor-services";
  if (id.includes("/frontend/services/")) return "service";
  return undefined;
}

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
      input: { index: "index.html", platform: "platform/index.ts", service: "services/index.ts" },
      preserveEntrySignatures: "exports-only",
      output: {
        minifyInternalExports: false,
        manualChunks: chunkOf,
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
        test: { name: "bench", include: ["bench/**/*.bench.ts"], environment: "node" },
      },
    ],
  },
});
