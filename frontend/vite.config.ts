/// <reference types="vitest" />
import { defineConfig } from "vite";

// The build is embedded into the program; file names are role-TAG.ext.
export default defineConfig({
  base: "/",
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsDir: "assets",
    modulePreload: { polyfill: false },
    target: "es2022",
    rollupOptions: {
      // The platform client is also an entry, so all of it stays in its chunk
      // for the modules that load it later.
      input: { index: "index.html", platform: "platform/index.ts" },
      preserveEntrySignatures: "exports-only",
      output: {
        // The platform client is one chunk whose exports keep their names.
        minifyInternalExports: false,
        manualChunks(id) {
          return id.includes("/platform/") ? "platform" : undefined;
        },
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
      },
    },
  },
  test: {
    include: ["platform/**/*.test.ts", "src/**/*.test.ts"],
    environment: "node",
  },
});
