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
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        chunkFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
        manualChunks(id) {
          if (id.includes("/platform/")) return "platform";
          return undefined;
        },
      },
    },
  },
  test: {
    include: ["platform/**/*.test.ts", "src/**/*.test.ts"],
    environment: "node",
  },
});
