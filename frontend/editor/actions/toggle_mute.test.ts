// @vitest-environment node
import { describe, expect, it } from "vitest";
import { toggleMute } from "./toggle_mute";
import { openProject } from "./testing";

describe("toggle-mute", () => {
  it("mutes and restores the volume from before", () => {
    const { core, context } = openProject();
    core.playback.setVolume({ volume: 0.4 });
    toggleMute.perform(context);
    expect([core.playback.muted, core.playback.volume]).toEqual([true, 0]);
    toggleMute.perform(context);
    expect([core.playback.muted, core.playback.volume]).toEqual([false, 0.4]);
  });
});
