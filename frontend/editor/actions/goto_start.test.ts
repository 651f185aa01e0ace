// @vitest-environment node
import { describe, expect, it } from "vitest";
import { gotoStart } from "./goto_start";
import { openProject } from "./testing";

describe("goto-start", () => {
  it("seeks to 0 and is bound to Home and Enter", () => {
    const { core, context } = openProject();
    core.playback.seek({ time: 4 });
    gotoStart.perform(context);
    expect(core.playback.currentTime).toBe(0);
    expect(gotoStart.shortcuts).toEqual(["home", "enter"]);
  });
});
