import { describe, expect, it } from "vitest";
import { projectTitle, renameFromMedia } from "./project_title";
import { formatFileSize, missingSourcesHeader, sizeMismatchQuestion } from "./relink_text";

describe("project title", () => {
  const media = (...names: string[]) => names.map((name) => ({ name }));
  it.each([
    ["placeholder name, two dots", "Untitled Project", media("holiday.final.mp4"), "holiday.final", "holiday.final"],
    ["placeholder compared trimmed and lower-cased", "  NEW PROJECT ", media("a.mov"), "a", "a"],
    ["any other name keeps it", "Summer trip", media("holiday.final.mp4"), "holiday.final", null],
    ["no media: the project's name", "Untitled", [], "Untitled", null],
    ["a dot first is no extension", "untitled", media(".hidden"), ".hidden", ".hidden"],
    ["ephemeral media is skipped", "untitled", [{ name: "tmp.wav", ephemeral: true }, { name: "b.mp4" }], "b", "b"],
    ["the same name: nothing to rename", "untitled", media("untitled.mp4"), "untitled", null],
  ])("%s", (_case, projectName, assets, title, rename) => {
    expect(projectTitle({ projectName, assets })).toBe(title);
    expect(renameFromMedia({ projectName, assets })).toBe(rename);
  });
});

describe("relink texts", () => {
  it.each([
    [null, "unknown"],
    [-1, "unknown"],
    [0, "0 B"],
    [1023, "1023 B"],
    [1536, "1.5 KB"],
    [5 * 1024 * 1024, "5.0 MB"],
    [3 * 1024 ** 3, "3.0 GB"],
  ])("size %s reads %s", (bytes, text) => expect(formatFileSize(bytes)).toBe(text));

  it("counts the missing files and asks about the sizes", () => {
    expect(missingSourcesHeader(1)).toBe("1 source file is missing or inaccessible");
    expect(missingSourcesHeader(3)).toBe("3 source files are missing or inaccessible");
    expect(sizeMismatchQuestion(1536, undefined)).toBe(
      "Selected file size differs from the original (1.5 KB -> unknown). Relink anyway?",
    );
  });
});
