// @vitest-environment node
import { describe, expect, it } from "vitest";
import { frameStepForward } from "./frame_step_forward";
import { openProject } from "./testing";

describe("frame-step-forward", () => {
  it.each([
    [30, 1, 1 + 1 / 30],
    [25, 1, 1.04],
    [30, 10 - 0.01, 10],
    // An unknown rate steps by a frame of 30 fps, not to the end.
    [0, 1, 1 + 1 / 30],
    [-5, 1, 1 + 1 / 30],
  ])("at %f fps from %f s lands on %f s", (fps, from, to) => {
    const { core, context } = openProject({ fps });
    core.playback.seek({ time: from });
    frameStepForward.perform(context);
    expect(core.playback.currentTime).toBeCloseTo(to, 9);
  });
});
