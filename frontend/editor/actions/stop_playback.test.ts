// @vitest-environment node
import { describe, expect, it } from "vitest";
import { stopPlayback } from "./stop_playback";
import { openProject } from "./testing";

describe("stop-playback", () => {
  it("pauses a running playback and returns to 0", () => {
    const { core, context, clock } = openProject();
    core.playback.seek({ time: 3 });
    core.playback.play();
    clock.frame();
    stopPlayback.perform(context);
    expect(core.playback.mode).toBe("paused");
    expect(core.playback.currentTime).toBe(0);
  });

  it("only seeks to 0 while paused", () => {
    const { core, context } = openProject();
    core.playback.seek({ time: 3 });
    const modes: string[] = [];
    core.playback.onModeChange(({ current }) => modes.push(current));
    stopPlayback.perform(context);
    expect(core.playback.currentTime).toBe(0);
    expect(modes).toEqual([]);
  });
});
