import { describe, expect, it } from "vitest";
import type { DubSpeakerView, DubTakeView } from "../../state";
import { blockBox, mixLanes, overflowBox, wavePath } from "./mix_geometry";

describe("mix geometry", () => {
  it.each([
    [{ start: 2, slotSec: 3 }, 1, { left: 100, width: 150 }],
    [{ start: 2, slotSec: 3 }, 2.5, { left: 250, width: 375 }],
    [{ start: 10, slotSec: 0.1 }, 1, { left: 500, width: 8 }],
  ])("a take at %o and zoom %s sits at start × 50 × zoom", (take, zoom, box) => {
    expect(blockBox(take, zoom)).toEqual(box);
  });

  it("puts the overflow marker right after the block, as long as the overflow, 4 px at least", () => {
    const take = { start: 1, slotSec: 2, effAudioSec: 2.5, overflow: true };
    expect(overflowBox(take, 2)).toEqual({ left: 300, width: 50 });
    expect(overflowBox({ ...take, effAudioSec: 2.041 }, 1)).toEqual({ left: 150, width: 4 });
    expect(overflowBox({ ...take, overflow: false }, 2)).toBeNull();
  });

  it("makes one lane per speaker with takes, in speaker order", () => {
    const speaker = (speakerId: string | null) => ({ speakerId }) as DubSpeakerView;
    const take = (takeId: string, speakerId: string | null) => ({ takeId, speakerId }) as DubTakeView;
    const lanes = mixLanes(
      [speaker("A"), speaker("B"), speaker(null)],
      [take("1", null), take("2", "A"), take("3", null)],
    );
    expect(lanes.map((l) => [l.speaker.speakerId, l.takes.map((t) => t.takeId)])).toEqual([
      ["A", ["2"]],
      [null, ["1", "3"]],
    ]);
  });

  it("draws a take's bars as one path, each bar centred and at least 1 high", () => {
    expect(wavePath([1, 0.5, 0.01], 20)).toBe("M0.1 0h0.8v20h-0.8zM1.1 5h0.8v10h-0.8zM2.1 9.5h0.8v1h-0.8z");
    expect(wavePath([], 20)).toBe("");
  });
});
