import { describe, expect, it } from "vitest";
import { dubbingStateHarness, group, storedTake } from "../../state/testing";
import { autoFit } from "./auto_fit";

describe("auto-fit", () => {
  it("sets the speed that fits (4.1 s of audio in a 2 s slot clamps to 2), and 1 when switched off", async () => {
    const h = dubbingStateHarness([group("a", 0, 2)], {
      dubbing: {
        speakerVoices: {},
        takes: [storedTake("a", "ready", { actualDurationMs: 4100 })],
      },
    });
    await h.start();
    const take = () => h.state().takes[0];
    expect(take()).toMatchObject({ overflow: true, bigOverflow: true, speedToFit: 2 });
    await autoFit.perform(h.state(), take(), true);
    await h.settle();
    expect(take()).toMatchObject({ autoFit: true, speed: 2, effAudioSec: 2.05, overflow: true, bigOverflow: false });
    await autoFit.perform(h.state(), take(), false);
    await h.settle();
    expect(take()).toMatchObject({ autoFit: false, speed: 1 });
    h.core.command.undo();
    await h.settle();
    expect(take().speed).toBe(2);
  });
});
