// @vitest-environment node
import { describe, expect, it } from "vitest";
import { toggleElementsMutedSelected } from "./toggle_elements_muted_selected";
import { openProject } from "./testing";

describe("toggle-elements-muted-selected", () => {
  it("is enabled only with a selection, and one undo restores the sound", () => {
    const { core, context } = openProject();
    expect(toggleElementsMutedSelected.enabled(context)).toBe(false);
    core.selection.select({ trackId: "main", elementId: "v" });
    expect(toggleElementsMutedSelected.enabled(context)).toBe(true);
    toggleElementsMutedSelected.perform(context);
    const video = () => core.timeline.getTrackById({ trackId: "main" })?.elements[0];
    expect(video()?.muted).toBe(true);
    core.command.undo();
    expect(video()?.muted).toBeFalsy();
  });
});
