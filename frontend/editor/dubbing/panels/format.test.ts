import { describe, expect, it } from "vitest";
import { formatSeconds, formatSpeed } from "./format";

describe("display rules", () => {
  it.each([
    [1, "1×"],
    [1.25, "1.25×"],
    [0.5, "0.5×"],
    [1.2, "1.2×"],
    [1.999, "2×"],
    [0.505, "0.51×"],
  ])("speed %s shows as %s", (speed, text) => {
    expect(formatSpeed(speed)).toBe(text);
  });

  it.each([
    [1.5, "1.50s"],
    [0, "0.00s"],
    [-0.004, "-0.00s"],
    [Number.NaN, "0.00s"],
    [Number.POSITIVE_INFINITY, "0.00s"],
  ])("%s seconds show as %s", (seconds, text) => {
    expect(formatSeconds(seconds)).toBe(text);
  });
});
