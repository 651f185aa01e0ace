import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { DubTake } from "../../../../editor_core/dubbing";
import { dubbingStateHarness, group, storedTake } from "../../state/testing";
import { TakeRow } from "./take_row";
import { TakesFooter } from "./takes_footer";

const stored = storedTake;

async function rowOf(take: DubTake) {
  const h = dubbingStateHarness([group(take.id, 1, 3)], { dubbing: { speakerVoices: {}, takes: [take] } });
  await h.start();
  const view = render(
    <TakeRow state={h.state()} core={h.core} take={h.state().takes[0]} active={false} current={false} />,
  );
  return { h, view };
}

describe("a take row", () => {
  it("shows dots and Generating while generating, and only the slot", async () => {
    const { view } = await rowOf(stored("a", "generating"));
    expect(view.container.querySelector("[data-generating-dots]")).not.toBeNull();
    expect(view.container.textContent).toContain("Generating");
    expect(view.container.querySelector("[data-fit-line]")?.textContent).toBe("slot 2.00s");
  });

  it("shows a Failed badge titled with the error", async () => {
    await rowOf(stored("a", "failed", { lastError: "Dubbing job failed" }));
    expect(screen.getByText("Failed").closest("[title]")?.getAttribute("title")).toBe("Dubbing job failed");
  });

  it("offers the speed that fits an overflowing take, one undo step", async () => {
    const { h } = await rowOf(stored("a", "ready", { actualDurationMs: 2500 }));
    const button = screen.getByTitle("Time-stretch audio to fit slot");
    expect(button.textContent).toBe(" Speed to fit 1.25×");
    fireEvent.click(button);
    await h.settle();
    expect(h.state().takes[0]).toMatchObject({ autoFit: true, speed: 1.25, overflow: false });
    expect(h.core.command.canUndo()).toBe(true);
  });

  it("says Fits for ready audio that fills its slot, slack for short audio", async () => {
    const fits = await rowOf(stored("a", "ready", { actualDurationMs: 1950 }));
    expect(fits.view.container.querySelector("[data-fit-line]")?.textContent).toContain(" Fits");
    fits.view.unmount();
    const short = await rowOf(stored("a", "ready", { actualDurationMs: 1000 }));
    expect(short.view.container.querySelector("[data-fit-line]")?.textContent).toContain("−1.00s slack");
  });

  it("selects the take and seeks to its start on a click or Enter", async () => {
    const { h, view } = await rowOf(stored("a", "idle"));
    fireEvent.keyDown(view.container.querySelector("[data-take-row]")!, { key: "Enter" });
    expect(h.preview.getState().activeTakeId).toBe("a");
    expect(h.core.playback.currentTime).toBe(1);
  });
});

describe("the takes footer", () => {
  it("counts 0 of 0 generated with no takes", async () => {
    const h = dubbingStateHarness([]);
    await h.start();
    const view = render(<TakesFooter state={h.state()} />);
    expect(view.container.querySelector("[data-generated-count]")?.textContent).toBe("0/0 generated");
    expect(view.container.textContent).not.toContain("missing translation");
  });

  it("shows the missing translations and the stale count", async () => {
    const h = dubbingStateHarness([group("a", 0, 2, { translation: "" }), group("b", 3, 5)], {
      dubbing: { speakerVoices: {}, takes: [stored("b", "stale", { clauseGroupIds: ["b"] })] },
    });
    await h.start();
    const view = render(<TakesFooter state={h.state()} />);
    expect(view.container.textContent).toContain("1 take missing translation");
    expect(screen.getByText(/Regenerate 1 stale/)).toBeTruthy();
    fireEvent.click(screen.getByText("Retry translation"));
    await h.settle();
    expect(h.translateSubtitles).toHaveBeenCalledWith("p1", "es", { forceRetry: true });
  });
});
