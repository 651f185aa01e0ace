// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createDubPreviewStore, createEditorModeStore, createSnappingStore, isDubAudible } from "./editor_view";

describe("editor view stores", () => {
  it("hears the dub only in dubbing mode with the switch on dub", () => {
    const mode = createEditorModeStore();
    const preview = createDubPreviewStore();
    const audible = () => isDubAudible(mode.getState().mode, preview.getState().ab);
    expect(audible()).toBe(false);
    mode.getState().toggle();
    expect(mode.getState().mode).toBe("dubbing");
    expect(audible()).toBe(true);
    preview.getState().setAb("original");
    expect(audible()).toBe(false);
    mode.getState().toggle();
    expect(mode.getState().mode).toBe("subtitle");
  });

  it("starts with snapping on and flips it", () => {
    const snapping = createSnappingStore();
    snapping.getState().toggleSnapping();
    expect(snapping.getState().snappingEnabled).toBe(false);
  });
});
