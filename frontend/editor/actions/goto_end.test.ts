// @vitest-environment node
import { describe, expect, it } from "vitest";
import { gotoEnd } from "./goto_end";
import { openProject } from "./testing";

describe("goto-end", () => {
  it("seeks to the timeline's end", () => {
    const { core, context } = openProject({ duration: 7.5 });
    gotoEnd.perform(context);
    expect(core.playback.currentTime).toBe(7.5);
  });
});
