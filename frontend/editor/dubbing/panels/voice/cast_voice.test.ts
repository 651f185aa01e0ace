import { describe, expect, it } from "vitest";
import { dubbingStateHarness, group, storedTake } from "../../state/testing";
import { castVoice } from "./cast_voice";

const ready = (id: string) => storedTake(id, "ready", { audioArtifactPath: `/dub/${id}.mp3` });

describe("casting a voice", () => {
  it("turns that speaker's ready takes stale in the same undo step; undo restores both", async () => {
    const h = dubbingStateHarness(
      [
        group("a", 0, 2, { speakerId: "S1" }),
        group("b", 3, 5, { speakerId: "S2" }),
        group("c", 6, 8, { speakerId: "S1" }),
      ],
      { dubbing: { speakerVoices: {}, takes: [ready("a"), ready("b"), ready("c")] } },
    );
    await h.start();
    castVoice.perform(h.state(), "S1", "fallback-orson");
    await h.settle();
    expect(h.state().takes.map((t) => [t.status, t.voiceId])).toEqual([
      ["stale", "fallback-orson"],
      ["ready", "fallback-iris"],
      ["stale", "fallback-orson"],
    ]);
    expect(h.stored().speakerVoices.S1).toEqual({
      speakerId: "S1",
      voiceId: "fallback-orson",
      displayName: "Orson",
      tone: "Aged tenor",
    });
    h.core.command.undo();
    await h.settle();
    expect(h.state().takes.map((t) => t.status)).toEqual(["ready", "ready", "ready"]);
    expect(h.stored().speakerVoices).toEqual({});
  });

  it("is not offered for a speaker without an id", async () => {
    const h = dubbingStateHarness([group("a", 0, 2)]);
    await h.start();
    expect(h.state().speakers.map((s) => s.speakerId)).toEqual([null]);
    expect(castVoice.enabled(h.state(), null, "fallback-iris")).toBe(false);
  });
});
