import { describe, expect, it } from "vitest";
import { rowIndexes, rowSearchText } from "./row_range";

describe("rendered rows", () => {
  const range = { startIndex: 10, endIndex: 12, count: 20 };
  it.each([
    ["visible and overscan", { overscan: 2, focused: null }, [8, 9, 10, 11, 12, 13, 14]],
    ["clipped at the ends", { overscan: 20, focused: null }, [...Array(20).keys()]],
    ["the focused row far above", { overscan: 1, focused: 2 }, [2, 9, 10, 11, 12, 13]],
    ["the focused row far below", { overscan: 1, focused: 18 }, [9, 10, 11, 12, 13, 18]],
    [
      "held overscan keeps only mounted rows",
      { overscan: 2, focused: null, mounted: (i: number) => i === 9 },
      [9, 10, 11, 12],
    ],
    ["held overscan keeps the focused row", { overscan: 2, focused: 14, mounted: () => false }, [10, 11, 12, 14]],
  ])("%s", (_, options, expected) => {
    expect(rowIndexes(range, options)).toEqual(expected);
  });

  it("renders nothing for an empty list", () => {
    expect(rowIndexes({ startIndex: 0, endIndex: -1, count: 0 }, { overscan: 8, focused: 0 })).toEqual([]);
  });
});

describe("a row's search marks", () => {
  const shown = { startIndex: 10, endIndex: 12 };
  it.each([
    ["a shown row while the overscan follows", 11, shown, { current: "harb", last: "har" }, "harb"],
    ["a row out of view while the overscan follows", 9, shown, { current: "harb", last: "har" }, "har"],
    ["a row out of view once the overscan followed", 9, shown, { current: "harb", last: null }, "harb"],
    ["a row before the first range is known", 3, null, { current: "harb", last: "" }, ""],
  ])("%s", (_, index, range, search, expected) => {
    expect(rowSearchText(index, range, search)).toBe(expected);
  });
});
