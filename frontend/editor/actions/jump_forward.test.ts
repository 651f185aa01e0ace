// @vitest-environment node
import { describe, expect, it } from "vitest";
import { jumpForward } from "./jump_forward";
import { openProject } from "./testing";

describe("jump-forward", () => {
  it.each([
    [1, undefined, 6],
    [8, undefined, 10],
    [1, { seconds: 2 }, 3],
  ])("from %f s with %j lands on %f s", (from, args, to) => {
    const { core, context } = openProject();
    core.playback.seek({ time: from });
    jumpForward.perform(context, args);
    expect(core.playback.currentTime).toBeCloseTo(to, 9);
  });
});
