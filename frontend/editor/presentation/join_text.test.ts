// @vitest-environment node
import { describe, expect, it } from "vitest";
import { joinCueTextPair, joinCueTexts } from "./join_text";

describe("joining cue texts", () => {
  it.each([
    ["こんにちは", "世界", undefined, "こんにちは世界"],
    ["Hello,", "world", undefined, "Hello, world"],
    ["Hello  ", "  world", undefined, "Hello world"],
    ["  ", "world ", undefined, "world "],
    ["ok", "안녕", undefined, "ok안녕"],
    ["Hello ", " world", " / ", "Hello  /  world"],
  ])("%j + %j (%j) = %j", (a, b, separator, joined) => {
    expect(joinCueTextPair(a, b, separator)).toBe(joined);
  });

  it("folds a list from the left", () => {
    expect(joinCueTexts(["a", "b", "c"])).toBe("a b c");
    expect(joinCueTexts(["a", "b"], " / ")).toBe("a / b");
    expect(joinCueTexts([])).toBe("");
  });
});
