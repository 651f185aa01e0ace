// @vitest-environment node
import { describe, expect, it } from "vitest";
import { selectAll } from "./select_all";
import { openProject } from "./testing";

describe("select-all", () => {
  it("selects every element of every track", () => {
    const { core, context } = openProject();
    selectAll.perform(context);
    expect(core.selection.selectedElements).toEqual([
      { trackId: "t", elementId: "a" },
      { trackId: "t", elementId: "b" },
      { trackId: "main", elementId: "v" },
    ]);
  });
});
