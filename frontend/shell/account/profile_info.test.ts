import { describe, expect, it } from "vitest";
import { creditRing, displayNameOf, initialsOf, RING_CIRCUMFERENCE } from "./profile_info";

describe("profile", () => {
  it.each([
    [null, null, "TL"],
    ["Ann Marie Lee", null, "AM"],
    ["bob", null, "BO"],
    [null, "carl@example.test", "CA"],
  ])("initials of %j / %j", (name, email, initials) => {
    expect(initialsOf(displayNameOf(name, email))).toBe(initials);
  });

  it("draws a quarter for 25/100, no arc for a total of 0, nothing without usage", () => {
    const quarter = creditRing({ availableCredits: 25, totalCredits: 100 });
    expect(quarter.percent).toBe(25);
    expect(quarter.dashOffset).toBeCloseTo(RING_CIRCUMFERENCE * 0.75);
    expect(creditRing({ availableCredits: 5, totalCredits: 0 })).toEqual({ share: 0, percent: 0, dashOffset: null });
    expect(creditRing({ availableCredits: 150, totalCredits: 100 }).percent).toBe(100);
    expect(creditRing(null)).toEqual({ share: 0, percent: null, dashOffset: null });
  });
});
