import { describe, expect, it } from "vitest";
import { dubbingStateHarness, group, storedTake } from "../../state/testing";
import { generateAll, generateAllLabel } from "./generate_all";
import { regenerateStale } from "./regenerate_stale";
import { regenerateTake } from "./regenerate_take";

const take = storedTake;

describe("the generation buttons", () => {
  it("are disabled while a take generates; a single take's regenerate is not", async () => {
    const h = dubbingStateHarness([group("a", 0, 2), group("b", 3, 5)], {
      dubbing: { speakerVoices: {}, takes: [take("a", "generating"), take("b", "stale")] },
    });
    await h.start();
    expect(generateAll.enabled(h.state())).toBe(false);
    expect(regenerateStale.enabled(h.state())).toBe(false);
    expect(regenerateTake.enabled(h.state(), "b")).toBe(true);
    expect(generateAllLabel(h.state().isGenerating)).toBe("Generating…");
    await regenerateTake.perform(h.state(), "b");
    expect(h.requests.map((r) => [r.kind, r.takeIds])).toEqual([["generate", ["b"]]]);
  });

  it("are enabled once nothing generates, and ask generation for all or the stale takes", async () => {
    const h = dubbingStateHarness([group("a", 0, 2), group("b", 3, 5)], {
      dubbing: { speakerVoices: {}, takes: [take("a", "failed"), take("b", "stale")] },
    });
    await h.start();
    expect(generateAll.enabled(h.state())).toBe(true);
    expect(regenerateStale.enabled(h.state())).toBe(true);
    await generateAll.perform(h.state());
    await regenerateStale.perform(h.state());
    expect(h.requests.map((r) => r.kind)).toEqual(["all", "stale"]);
    expect(h.state().staleWarning).toBe("1 take stale — regenerate for up-to-date audio");
  });
});
