// @vitest-environment node
import { describe, expect, it } from "vitest";
import { seekBackward } from "./seek_backward";
import { openProject } from "./testing";

describe("seek-backward", () => {
  it.each([
    [2, undefined, 1],
    [5, { seconds: 2.5 }, 2.5],
    [0.5, undefined, 0],
  ])("from %f s with %j lands on %f s", (from, args, to) => {
    const { core, context } = openProject();
    core.playback.seek({ time: from });
    seekBackward.perform(context, args);
    expect(core.playback.currentTime).toBeCloseTo(to, 9);
  });
});
