import { afterEach, describe, expect, it, vi } from "vitest";
import { SubtitleManager } from "../../editor_core/subtitles/subtitle_manager";
import { cue } from "../../editor_core/testing/fixtures";
import { framesByHand } from "../state/testing";
import { subscribeShownCues } from "./shown_cue_signals";

describe("the overlay's cue signals", () => {
  afterEach(() => vi.restoreAllMocks());

  it("follows typed keys in the frame after the key's own, once for a burst; anything else at once", () => {
    const { frame: nextFrame } = framesByHand();
    const subtitles = new SubtitleManager();
    subtitles.replaceTrackCues({ trackId: "t", cues: [cue("a", 0, 2, { content: "morning" })] });
    const shown = vi.fn();
    const off = subscribeShownCues(subtitles, shown);

    subtitles.patchCue({ id: "a", patch: { content: "morning l" } });
    subtitles.patchCue({ id: "a", patch: { content: "morning li" } });
    expect(shown).not.toHaveBeenCalled();
    nextFrame(); // the frame that paints the key
    expect(shown).not.toHaveBeenCalled();
    nextFrame();
    expect(shown).toHaveBeenCalledTimes(1);

    subtitles.patchCue({ id: "a", patch: { startTime: 1 } });
    expect(shown).toHaveBeenCalledTimes(2);

    subtitles.patchCue({ id: "a", patch: { content: "morning light" } });
    off();
    nextFrame();
    nextFrame();
    expect(shown).toHaveBeenCalledTimes(2);
  });
});
