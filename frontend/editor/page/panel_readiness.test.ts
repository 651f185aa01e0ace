import { describe, expect, it, vi } from "vitest";
import { PanelReadiness } from "./panel_readiness";

describe("panel readiness", () => {
  it("marks once, after the last expected panel, ignoring reports of panels it never expected", () => {
    const marked = vi.fn();
    const r = new PanelReadiness(marked);
    r.expect("preview");
    r.expect("timeline");
    r.ready("timeline");
    r.ready("stranger");
    expect(marked).not.toHaveBeenCalled();
    r.ready("preview");
    r.expect("late");
    r.ready("late");
    r.ready("preview");
    expect(marked).toHaveBeenCalledTimes(1);
  });
});
