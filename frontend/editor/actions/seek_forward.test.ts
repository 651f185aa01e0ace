// @vitest-environment node
import { describe, expect, it } from "vitest";
import { seekForward } from "./seek_forward";
import { openProject } from "./testing";

describe("seek-forward", () => {
  it.each([
    [2, undefined, 3],
    [2, { seconds: 3 }, 5],
    [9.5, undefined, 10],
  ])("from %f s with %j lands on %f s", (from, args, to) => {
    const { core, context } = openProject();
    core.playback.seek({ time: from });
    seekForward.perform(context, args);
    expect(core.playback.currentTime).toBeCloseTo(to, 9);
  });
});
