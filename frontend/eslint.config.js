// Lint rules, including the layer rules between the interface's folders:
// only services talks to platform, editor_core has no React, and screens
// (shell, editor) never call `invoke`.
import js from "@eslint/js";
import prettier from "eslint-config-prettier";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

const PLATFORM_IMPORT = {
  group: ["**/platform", "**/platform/*", "**/platform/**"],
  message: "Only frontend/services talks to frontend/platform; take the services from their context instead.",
};
const REACT_IMPORT = {
  group: [
    "react",
    "react/*",
    "react-dom",
    "react-dom/*",
    "react-router",
    "react-hook-form",
    "radix-ui",
    "sonner",
    "next-themes",
    "lucide-react",
    "zustand/react",
    "@testing-library/react",
  ],
  message: "editor_core holds no React; screens subscribe to its managers.",
};
const NO_INVOKE = [
  {
    selector: "CallExpression[callee.name='invoke']",
    message: "Screens never call `invoke`; use a service.",
  },
  {
    selector: "CallExpression[callee.property.name='invoke']",
    message: "Screens never call `invoke`; use a service.",
  },
];

export default tseslint.config(
  { ignores: ["dist/", "node_modules/", "public/"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    languageOptions: { globals: { ...globals.browser } },
    rules: {
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
    },
  },
  {
    files: ["**/*.tsx", "shell/**", "services/**", "editor/**"],
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
    },
  },
  {
    files: ["shell/**", "editor/**"],
    rules: {
      "no-restricted-imports": ["error", { patterns: [PLATFORM_IMPORT] }],
      "no-restricted-syntax": ["error", ...NO_INVOKE],
    },
  },
  {
    files: ["editor_core/**"],
    rules: {
      "no-restricted-imports": ["error", { patterns: [PLATFORM_IMPORT, REACT_IMPORT] }],
    },
  },
  {
    files: ["test/**", "scripts/**", "*.config.{js,ts}", "**/*.test.{ts,tsx}"],
    languageOptions: { globals: { ...globals.node } },
  },
  prettier,
);
