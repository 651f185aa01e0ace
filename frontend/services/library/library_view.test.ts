import { describe, expect, it } from "vitest";
import { createStore } from "zustand/vanilla";
import { emptySubtitleJobs } from "../../editor_core/stores/subtitle_jobs";
import type { ProjectSummary } from "../storage/project_types";
import {
  cardLayout,
  firstName,
  formatDuration,
  projectBadge,
  viewModeCreator,
  cardRingSize,
  searchProjects,
  sortedProjects,
  visibleCardRange,
  visibleProjects,
  type ViewModeState,
} from "./library_view";

const summary = (id: string, name: string, updated: number, extra: Partial<ProjectSummary> = {}): ProjectSummary => ({
  id,
  name,
  hasThumbnail: false,
  folderId: null,
  duration: 0,
  createdAt: new Date(updated),
  updatedAt: new Date(updated),
  ...extra,
});

const view = (over: Partial<ViewModeState> = {}) => ({
  currentFolderId: null,
  searchQuery: "",
  sortKey: "updatedAt" as const,
  sortOrder: "desc" as const,
  ...over,
});

describe("visible projects", () => {
  const list = [
    summary("1", "apple", 3),
    summary("2", "Zebra", 2),
    summary("3", "MixedCase Talk", 1),
    summary("4", "in folder", 4, { folderId: "f" }),
  ];

  it("sorts names by character codes: capital Z before small a", () => {
    expect(visibleProjects(list, view({ sortKey: "name", sortOrder: "asc" })).map((p) => p.name)).toEqual([
      "MixedCase Talk",
      "Zebra",
      "apple",
    ]);
  });

  it("finds an upper-case part of a mixed-case name; filters by folder", () => {
    expect(visibleProjects(list, view({ searchQuery: "CASE" })).map((p) => p.id)).toEqual(["3"]);
    expect(visibleProjects(list, view({ currentFolderId: "f" })).map((p) => p.id)).toEqual(["4"]);
  });

  it("keeps the list's order for equal keys", () => {
    const same = [summary("a", "x", 1, { duration: 5 }), summary("b", "y", 2, { duration: 5 })];
    expect(visibleProjects(same, view({ sortKey: "duration", sortOrder: "asc" })).map((p) => p.id)).toEqual(["a", "b"]);
    expect(visibleProjects(same, view({ sortKey: "duration", sortOrder: "desc" })).map((p) => p.id)).toEqual([
      "a",
      "b",
    ]);
  });
});

describe("a search over the sorted list", () => {
  it("finds the same projects in the same order as sorting only the found ones, ties and folders included", () => {
    const many = [
      summary("a", "Talk one", 1, { duration: 5 }),
      summary("b", "talk two", 3, { duration: 5 }),
      summary("c", "Holiday", 2, { duration: 1 }),
      summary("d", "TALK three", 2, { duration: 9 }),
      summary("e", "Talk filed", 4, { folderId: "f" }),
    ];
    for (const sortKey of ["name", "duration", "updatedAt"] as const)
      for (const sortOrder of ["asc", "desc"] as const)
        for (const currentFolderId of [null, "f"]) {
          const sorted = sortedProjects(many, view({ sortKey, sortOrder, currentFolderId }));
          for (const query of ["", "TALK", "o", "x"]) {
            const found = many.filter((p) => p.name.toLowerCase().includes(query.toLowerCase()));
            expect(searchProjects(sorted, query)).toEqual(
              visibleProjects(found, view({ sortKey, sortOrder, currentFolderId })),
            );
          }
        }
  });
});

describe("selection", () => {
  it("a shift-click three cards after the anchor selects four; the anchor stays", () => {
    const store = createStore<ViewModeState>()(viewModeCreator);
    const visible = ["a", "b", "c", "d", "e"];
    store.getState().setProjectSelected("b", true);
    store.getState().selectRange("e", visible);
    expect(store.getState().selectedProjectIds.sort()).toEqual(["b", "c", "d", "e"]);
    expect(store.getState().lastSelectedProjectId).toBe("b");
  });

  it("without a visible anchor a shift-click selects only that card; entering a folder clears the selection", () => {
    const store = createStore<ViewModeState>()(viewModeCreator);
    store.getState().selectRange("c", ["a", "b", "c"]);
    expect(store.getState()).toMatchObject({ selectedProjectIds: ["c"], lastSelectedProjectId: "c" });
    store.getState().selectRange("a", ["a", "b"]);
    expect(store.getState()).toMatchObject({ selectedProjectIds: ["a"], lastSelectedProjectId: "a" });
    store.getState().setCurrentFolder("f");
    expect(store.getState()).toMatchObject({
      selectedProjectIds: [],
      lastSelectedProjectId: null,
      currentFolderId: "f",
    });
  });
});

describe("status badges", () => {
  const jobs = emptySubtitleJobs();

  it.each([
    ["queued creation", "queued" as const, {}, "Queued"],
    ["uploading", "uploading" as const, {}, "Uploading"],
    ["active job", null, { activeJobs: [{ jobId: "j", projectId: "p" }] }, "Transcribing"],
    [
      "terminal failure",
      null,
      { activeJobs: [{ jobId: "j", projectId: "p" }], trackedJobs: { j: { state: "failed_terminal" } } },
      "Transcription failed",
    ],
    [
      "retries used up",
      null,
      {
        activeJobs: [{ jobId: "j", projectId: "p" }],
        trackedJobs: { j: { state: "failed_retryable", retryCount: 3, maxRetryCount: 3 } },
      },
      "Transcription failed",
    ],
    ["translating", null, { translatingProjectIds: ["p"] }, "Translating"],
    [
      "partial translation",
      null,
      {
        failedTranslations: {
          p: {
            targetLanguage: "fr",
            totalGroups: 10,
            failedGroupIndices: [1, 4, 7],
            kind: "partial",
            lastAttemptAt: 0,
          },
        },
      },
      "Partial — 7/10",
    ],
    [
      "total failure",
      null,
      {
        failedTranslations: {
          p: { targetLanguage: "fr", totalGroups: 10, failedGroupIndices: [], kind: "total", lastAttemptAt: 0 },
        },
      },
      "Translation failed",
    ],
  ])("%s", (_, creation, over, label) => {
    expect(projectBadge("p", creation, { ...jobs, ...over } as never)?.label).toBe(label);
  });

  it("busy projects do not open; a failed one does", () => {
    expect(projectBadge("p", "queued", jobs)?.busy).toBe(true);
    expect(projectBadge("p", null, { ...jobs, translatingProjectIds: ["p"] })?.busy).toBe(true);
    expect(projectBadge("p", null, jobs)).toBeNull();
  });
});

describe("texts", () => {
  it.each([
    [0, "00:00"],
    [12.4, "00:12"],
    [3599, "59:59"],
    [3600, "01:00:00"],
    [3725, "01:02:05"],
  ])("duration %d is %s", (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });

  it.each([
    [" ann lee ", null, "Ann"],
    [null, "john.smith@example.test", "John"],
    ["", "mary_jane@x.test", "Mary"],
    [null, null, ""],
  ])("first name of %j / %j", (display, email, name) => {
    expect(firstName(display, email)).toBe(name);
  });
});

describe("card layout", () => {
  it.each([
    // width, mode, columns, row height
    [1000, "grid", 4, Math.ceil(((1000 - 48) / 4) * (9 / 16)) + 58 + 16],
    [219, "grid", 1, Math.ceil(219 * (9 / 16)) + 58 + 16],
    [472, "grid", 2, Math.ceil(228 * (9 / 16)) + 58 + 16],
    [1000, "list", 1, 62],
  ] as const)("%i px in %s view: %i columns, rows of %i px", (width, mode, columns, rowHeight) => {
    expect(cardLayout(width, mode)).toMatchObject({ columns, rowHeight });
  });

  it.each([
    // scrollTop, viewport height, first, last (1,000 cards, 4 columns, 100 px rows, 2 rows overscan)
    [0, 500, 0, 28],
    [5000, 500, 192, 228],
    [24_000, 500, 952, 988],
    [99_000, 500, 972, 1000], // past the end (the list just got shorter): its last rows
    [0, 0, 0, 40], // unmeasured: the first eight rows
  ])("at %i with %i px shows cards %i to %i", (top, height, first, last) => {
    const layout = { columns: 4, cardWidth: 200, rowHeight: 100, gap: 16 };
    expect(visibleCardRange(1000, layout, { top, height })).toEqual({ first, last });
  });

  it("keys cards by their place in a ring: no two in range share one, and scrolling keeps those still in range", () => {
    const layout = { columns: 4, cardWidth: 200, rowHeight: 100, gap: 16 };
    const faults: string[] = [];
    for (const height of [0, 1, 99, 100, 101, 450, 777]) {
      const ring = cardRingSize(layout, height);
      let before = new Map<number, number>();
      for (let top = 0; top < 6000; top += 37) {
        const { first, last } = visibleCardRange(1000, layout, { top, height });
        const keys = new Map<number, number>();
        for (let i = first; i < last; i++) keys.set(i % ring, i);
        if (keys.size !== last - first) faults.push(`${height}@${top}: shared key`);
        for (const [key, card] of before)
          if (card >= first && card < last && keys.get(key) !== card) faults.push(`${height}@${top}: ${card} moved`);
        before = keys;
      }
    }
    expect(faults).toEqual([]);
  });
});
