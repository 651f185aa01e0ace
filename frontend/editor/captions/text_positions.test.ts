import { describe, expect, it } from "vitest";
import { toScalarPosition } from "./text_positions";

describe("toScalarPosition", () => {
  it.each([
    ["plain text", "hello", 3, 3],
    ["after an emoji", "😀 hi", 3, 2],
    ["inside an emoji's pair", "a😀b", 2, 2],
    ["past the end", "ab", 9, 2],
    ["a combining accent is its own scalar", "e\u0301x", 2, 2],
  ])("%s", (_name, text, offset, expected) => {
    expect(toScalarPosition(text, offset)).toBe(expected);
  });
});
