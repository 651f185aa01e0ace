// @vitest-environment node
import { describe, expect, it } from "vitest";
import { jumpBackward } from "./jump_backward";
import { openProject } from "./testing";

describe("jump-backward", () => {
  it.each([
    [3, 0],
    [7.5, 2.5],
  ])("from %f s lands on %f s, never below 0", (from, to) => {
    const { core, context } = openProject();
    core.playback.seek({ time: from });
    jumpBackward.perform(context);
    expect(core.playback.currentTime).toBeCloseTo(to, 9);
  });
});
