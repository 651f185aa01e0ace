import { afterEach, describe, expect, it, vi } from "vitest";
import { PAINT_WAIT_MS, PanelReadiness } from "./panel_readiness";

const settled = async (p: Promise<void>) => {
  let done = false;
  void p.then(() => (done = true));
  await Promise.resolve();
  await Promise.resolve();
  return done;
};

describe("panel readiness", () => {
  afterEach(() => vi.useRealTimers());

  it("marks once, after the last expected panel, ignoring reports of panels it never expected", async () => {
    const marked = vi.fn();
    const r = new PanelReadiness(marked);
    r.expect("preview");
    r.expect("timeline");
    r.ready("timeline");
    r.ready("stranger");
    expect(marked).not.toHaveBeenCalled();
    expect(await settled(r.painted)).toBe(false);
    r.ready("preview");
    r.expect("late");
    r.ready("late");
    r.ready("preview");
    expect(marked).toHaveBeenCalledTimes(1);
    expect(await settled(r.painted)).toBe(true);
  });

  it("lets the work waiting for the paint go after its longest wait when a panel never reports", async () => {
    vi.useFakeTimers();
    const r = new PanelReadiness(() => {});
    r.expect("preview");
    await vi.advanceTimersByTimeAsync(PAINT_WAIT_MS - 1);
    expect(await settled(r.painted)).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await settled(r.painted)).toBe(true);
  });
});
