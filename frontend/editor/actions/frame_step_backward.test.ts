// @vitest-environment node
import { describe, expect, it } from "vitest";
import { frameStepBackward } from "./frame_step_backward";
import { openProject } from "./testing";

describe("frame-step-backward", () => {
  it.each([
    [30, 1, 1 - 1 / 30],
    [0, 1, 1 - 1 / 30],
    [30, 0.01, 0],
  ])("at %f fps from %f s lands on %f s", (fps, from, to) => {
    const { core, context } = openProject({ fps });
    core.playback.seek({ time: from });
    frameStepBackward.perform(context);
    expect(core.playback.currentTime).toBeCloseTo(to, 9);
  });
});
