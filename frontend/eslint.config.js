// Lint rules, including the layer rules between the interface's folders:
// screens (shell, editor) -> services -> platform. Only services talks to
// platform; editor_core has no React, no platform (but the command contract's
// types) and nothing of the layers above it; the shell reaches editor_core
// only through services; screens never call `invoke`.
import js from "@eslint/js";
import prettier from "eslint-config-prettier";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

const PLATFORM_IMPORT = {
  group: ["**/platform", "**/platform/*", "**/platform/**"],
  message: "Only frontend/services talks to frontend/platform; take the services from their context instead.",
};
// The command contract is plain types; the core's port is typed by it.
const PLATFORM_IMPORT_BUT_CONTRACT = {
  group: [...PLATFORM_IMPORT.group, "!**/platform/commands"],
  message: "editor_core reaches the native side only through its NativePort.",
};
const CONTRACT_TYPES = {
  group: ["**/platform/commands"],
  allowTypeImports: true,
  message: "editor_core takes only the command contract's types from platform.",
};
const UPPER_LAYERS = {
  group: ["**/services", "**/services/**", "**/shell", "**/shell/**", "**/editor", "**/editor/**", "**/test/**"],
  message: "editor_core is the bottom layer: the record layer and screens import it, never the reverse.",
};
const EDITOR_CORE_IMPORT = {
  group: ["**/editor_core", "**/editor_core/**"],
  message: "The shell reaches the editor core only through services.",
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
    files: ["shell/**"],
    rules: {
      "no-restricted-imports": ["error", { patterns: [PLATFORM_IMPORT, EDITOR_CORE_IMPORT] }],
    },
  },
  {
    files: ["editor_core/**"],
    rules: {
      "@typescript-eslint/no-restricted-imports": [
        "error",
        { patterns: [PLATFORM_IMPORT_BUT_CONTRACT, CONTRACT_TYPES, UPPER_LAYERS, REACT_IMPORT] },
      ],
    },
  },
  {
    files: ["test/**", "scripts/**", "*.config.{js,ts}", "**/*.test.{ts,tsx}"],
    languageOptions: { globals: { ...globals.node } },
  },
  prettier,
);
