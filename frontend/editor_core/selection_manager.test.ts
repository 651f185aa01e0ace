// @vitest-environment node
import { describe, expect, it } from "vitest";
import { SelectionManager } from "./selection_manager";

const a = { trackId: "t", elementId: "a" };
const b = { trackId: "t", elementId: "b" };
const otherTrack = { trackId: "u", elementId: "a" };

describe("selection", () => {
  it("selects alone on a plain click and toggles with the multi-select modifier", () => {
    const selection = new SelectionManager();
    let signals = 0;
    selection.subscribe(() => signals++);
    selection.click(a, false);
    selection.click(b, true);
    selection.click(otherTrack, true);
    expect(selection.selectedElements).toEqual([a, b, otherTrack]);
    selection.click(a, true);
    expect(selection.selectedElements).toEqual([b, otherTrack]);
    selection.click(otherTrack, false);
    expect(selection.selectedElements).toEqual([otherTrack]);
    expect(signals).toBe(5);
  });

  it("adds and removes without duplicates or signals for no change", () => {
    const selection = new SelectionManager();
    selection.add(a);
    let signals = 0;
    selection.subscribe(() => signals++);
    selection.add({ ...a });
    selection.remove(b);
    expect(signals).toBe(0);
    selection.remove(a);
    expect(selection.selectedElements).toEqual([]);
  });
});
