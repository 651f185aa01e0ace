// @vitest-environment node
import { describe, expect, it } from "vitest";
import { cycleSubtitleDisplayMode } from "./cycle_subtitle_display_mode";
import { openProject } from "./testing";

describe("cycle-subtitle-display-mode", () => {
  it("hands the cycle to the page, which knows the project's tracks", () => {
    const { context, displayCycles } = openProject();
    cycleSubtitleDisplayMode.perform(context);
    expect(displayCycles).toHaveLength(1);
  });
});
