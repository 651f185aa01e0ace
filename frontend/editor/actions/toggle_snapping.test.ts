// @vitest-environment node
import { describe, expect, it } from "vitest";
import { toggleSnapping } from "./toggle_snapping";
import { openProject } from "./testing";

describe("toggle-snapping", () => {
  it("flips the snapping store", () => {
    const { context } = openProject();
    toggleSnapping.perform(context);
    expect(context.snapping.getState().snappingEnabled).toBe(false);
    toggleSnapping.perform(context);
    expect(context.snapping.getState().snappingEnabled).toBe(true);
  });
});
