import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { detectStaleTakes, takeContentHash } from "./take_staleness";
import type { DubTake, TakeInput } from "./types";

describe("takeContentHash", () => {
  it("is the SHA-256 of the UTF-8 text, a NUL and the voice id, as sha256sum gives it", async () => {
    const text = "¿Qué tal? 見る";
    const expected = execFileSync("sh", ["-c", `printf '%s\\0%s' "$0" "$1" | sha256sum`, text, "fallback-iris"], {
      encoding: "utf8",
    }).split(" ")[0];
    expect(await takeContentHash(text, "fallback-iris")).toBe(expected);
    expect(expected).toMatch(/^[0-9a-f]{64}$/);
  });
});

describe("detectStaleTakes", () => {
  const input = (extra: Partial<TakeInput> = {}): TakeInput => ({
    takeId: "t",
    text: "hola",
    voiceId: "v1",
    status: "ready",
    slotSec: 2.5,
    revision: 3,
    ...extra,
  });
  const stored = (extra: Partial<DubTake> = {}): DubTake => ({
    id: "t",
    clauseGroupIds: ["t"],
    origin: "auto",
    status: "ready",
    targetDurationMs: 2500,
    ...extra,
  });
  const run = async (take: TakeInput, saved: DubTake | undefined) => {
    const hashed: string[] = [];
    const patches = await detectStaleTakes({
      takes: [take],
      getTake: () => saved,
      hash: async (text, voice) => {
        hashed.push(text);
        return `${text}/${voice}`;
      },
    });
    return { patch: patches[0]?.patch ?? null, hashed };
  };

  it.each<[string, Partial<TakeInput>, Partial<DubTake>, Partial<DubTake> | null]>([
    ["nothing moved", {}, { lastGeneratedRevision: 3, lastGeneratedVoiceId: "v1" }, null],
    ["the revision moved", { revision: 4 }, { lastGeneratedRevision: 3 }, { status: "stale" }],
    ["a set revision outranks the hash", { text: "other" }, { lastGeneratedRevision: 3, contentHash: "hola/v1" }, null],
    ["no revision, the hash moved", { text: "adiós" }, { contentHash: "hola/v1" }, { status: "stale" }],
    ["no revision, the hash holds", {}, { contentHash: "hola/v1" }, null],
    ["no revision, no hash", { text: "adiós" }, {}, null],
    [
      "the voice moved",
      { voiceId: "v2" },
      { lastGeneratedRevision: 3, lastGeneratedVoiceId: "v1" },
      { status: "stale" },
    ],
    ["no voice now", { voiceId: null }, { lastGeneratedRevision: 3, lastGeneratedVoiceId: "v1" }, null],
    ["the slot alone moved", { slotSec: 3 }, { lastGeneratedRevision: 3 }, { targetDurationMs: 3000 }],
    [
      "slot and revision moved",
      { slotSec: 3, revision: 5 },
      { lastGeneratedRevision: 3 },
      { targetDurationMs: 3000, status: "stale" },
    ],
    [
      "a failed take only gets its slot",
      { status: "failed", slotSec: 3, revision: 9 },
      { lastGeneratedRevision: 3 },
      { targetDurationMs: 3000 },
    ],
    ["a stale take stays as it is", { status: "stale", revision: 9 }, { lastGeneratedRevision: 3 }, null],
  ])("%s", async (_, take, saved, expected) => {
    expect((await run(input(take), stored(saved))).patch).toEqual(expected);
  });

  it("skips a take that does not exist and hashes only when no revision is stored", async () => {
    expect((await run(input({ revision: 9 }), undefined)).patch).toBeNull();
    expect((await run(input(), stored({ lastGeneratedRevision: 3, contentHash: "x" }))).hashed).toEqual([]);
  });

  it("compares the target in milliseconds exactly, unrounded", async () => {
    const { patch } = await run(input({ slotSec: 1.2345 }), stored({ targetDurationMs: 1234 }));
    expect(patch).toEqual({ targetDurationMs: 1234.5 });
  });
});
