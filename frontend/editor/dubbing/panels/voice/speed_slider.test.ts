import { describe, expect, it } from "vitest";
import { dubbingStateHarness, group, storedTake } from "../../state/testing";
import { speedSlider } from "./speed_slider";

describe("the speed slider", () => {
  it("moves the speed live and leaves one undo step on release that restores the speed from before the drag", async () => {
    const h = dubbingStateHarness([group("a", 0, 2), group("b", 3, 5)], {
      dubbing: {
        speakerVoices: {},
        takes: [storedTake("a", "idle", { autoFit: true, speed: 1.1 })],
      },
    });
    await h.start();
    const take = () => h.state().takes[0];
    for (const v of [1.234, 1.31, 1.456]) {
      speedSlider.move(h.state(), take(), v);
      await h.settle();
    }
    expect(take()).toMatchObject({ speed: 1.46, autoFit: false });
    expect(h.core.command.canUndo()).toBe(false);
    await speedSlider.perform(h.state(), take(), 1.456);
    await h.settle();
    expect(take().speed).toBe(1.46);
    h.core.command.undo();
    await h.settle();
    expect(take()).toMatchObject({ speed: 1.1, autoFit: true });
    expect(h.core.command.canUndo()).toBe(false);
  });

  it("is not usable while auto-fit is on", async () => {
    const h = dubbingStateHarness([group("a", 0, 2)], {
      dubbing: {
        speakerVoices: {},
        takes: [storedTake("a", "idle", { autoFit: true })],
      },
    });
    await h.start();
    expect(speedSlider.enabled(h.state(), h.state().takes[0], 1)).toBe(false);
  });
});
