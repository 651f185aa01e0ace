import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { COMMAND_NAMES } from "./commands";

// Vitest runs from frontend/.
const TABLE = resolve(process.cwd(), "../src/lib/command_table.hpp");

/** The names between the braces of kCommandNames. */
function nativeCommandNames(header: string): string[] {
  const body = /kCommandNames\s*=\s*\{([^}]*)\}/.exec(header);
  if (!body) throw new Error("kCommandNames not found");
  return [...body[1].matchAll(/"([^"]+)"/g)].map((m) => m[1]);
}

describe("command contract", () => {
  it("types exactly the commands the native table lists", () => {
    const native = nativeCommandNames(readFileSync(TABLE, "utf8"));
    expect(native).toHaveLength(73);
    expect([...COMMAND_NAMES].sort()).toEqual([...native].sort());
  });
});
