import { describe, expect, it } from "vitest";
import { staleWarningText } from "./stale_warning";

describe("staleWarningText", () => {
  it.each([
    [1, "1 take stale — regenerate for up-to-date audio"],
    [3, "3 takes stale — regenerate for up-to-date audio"],
  ])("%s", (count, text) => {
    expect(staleWarningText(count)).toBe(text);
  });
});
