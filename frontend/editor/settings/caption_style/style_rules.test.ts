import { describe, expect, it } from "vitest";
import { defaultSubtitleStyle } from "../../../editor_core/stores/cue_style";
import { cue } from "../../../editor_core/testing/fixtures";
import { effectiveStyle, normaliseStyle, positionPercent, positionYOfPercent, switchOutline } from "./style_rules";

const canvas = { width: 1920, height: 1080 };

describe("caption style rules", () => {
  it.each([
    [80, 1080, 324],
    [50, 1080, 0],
    [20, 1080, -324],
    [5, 720, -324],
  ])("Position Y %i %% on %i is %i from the centre, and back", (percent, height, y) => {
    expect(positionYOfPercent(percent, height)).toBe(y);
    expect(positionPercent(y, height)).toBe(percent);
  });

  it("shows the stored style, else the first cue's, else the default, with the fixed fields", () => {
    const stored = { ...defaultSubtitleStyle(canvas), fontSize: 80, color: "#FF0000", backgroundColor: "#123456" };
    expect(effectiveStyle(stored, null, canvas)).toMatchObject({
      fontSize: 60,
      color: "#FFFFFF",
      strokeColor: "#000000",
      backgroundColor: "#000000",
      textAlign: "center",
      positionX: 0,
    });
    const first = cue("c", 0, 1, { fontFamily: "Georgia", fontSize: 12, backgroundColor: "transparent" });
    expect(effectiveStyle(null, first, canvas)).toMatchObject({
      fontFamily: "Georgia",
      fontSize: 30,
      backgroundColor: "transparent",
    });
    expect(effectiveStyle(undefined, null, canvas)).toMatchObject({ fontFamily: "Arial", positionY: 378 });
  });

  it("stores each limited value within its range", () => {
    const style = { ...defaultSubtitleStyle(canvas), strokeWidth: 9, maxWidth: 20, opacity: 1.4, positionX: 12 };
    expect(normaliseStyle(style)).toMatchObject({
      fontSize: 60,
      strokeWidth: 6,
      maxWidth: 30,
      opacity: 1,
      positionX: 0,
      textDecoration: "none",
    });
  });

  it("turning the outline off keeps its width to come back to, 3 when it had none", () => {
    const off = switchOutline({ strokeWidth: 5 }, false, 3);
    expect(off).toEqual({ style: { strokeWidth: 0 }, remembered: 5 });
    expect(switchOutline({ strokeWidth: 0 }, true, off.remembered).style).toEqual({
      strokeColor: "#000000",
      strokeWidth: 5,
    });
    expect(switchOutline({ strokeWidth: 0 }, false, 5).remembered).toBe(3);
  });
});
