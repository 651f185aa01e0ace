import { describe, expect, it } from "vitest";
import type { DubbingMediaData } from "../../../editor_core/dubbing";
import type { ClauseGroupRecord } from "../../../editor_core/model";
import { FALLBACK_VOICES } from "./catalog";
import {
  buildSpeakers,
  buildTakeViews,
  fitFigures,
  initialsOf,
  readinessOf,
  speedToFit,
  takeAt,
  takeWave,
  type DubTakeView,
} from "./take_views";

const record = (id: string, speakerId?: string): ClauseGroupRecord => ({
  id,
  mediaId: "m",
  envelope: { start: 0, end: 1 },
  sentenceIndex: 0,
  revision: 0,
  ...(speakerId ? { speakerId } : {}),
});

describe("fit figures", () => {
  it.each([
    [4.1, 2, 2],
    [0.5, 2, 0.5],
    [3, 2, 1.5],
    [2.345, 1, 2],
    [1.234, 1, 1.23],
    [0, 2, 1],
    [2, 0, 1],
  ])("speed to fit %s s of audio in a %s s slot is %s", (audio, slot, speed) => {
    expect(speedToFit(audio, slot)).toBe(speed);
  });

  it.each<[string, number, number, boolean, boolean, boolean]>([
    // name, audio, speed, overflow, bigOverflow, slack — in a 2 s slot
    ["just under 2 % over", 2.04, 1, false, false, false],
    ["2.2 % over", 2.044, 1, true, false, false],
    ["35 % over", 2.7, 1, true, false, false],
    ["40 % over", 2.8, 1, true, true, false],
    ["sped up to fit", 2.8, 1.4, false, false, false],
    ["well short", 1.8, 1, false, false, true],
    ["exactly 94 %", 1.88, 1, false, false, false],
  ])("%s", (_, audio, speed, overflow, bigOverflow, slack) => {
    expect(fitFigures({ status: "ready", baseAudioSec: audio, speed, slotSec: 2 })).toMatchObject({
      overflow,
      bigOverflow,
      slack,
    });
  });

  it("counts no audio for a take that is not ready", () => {
    expect(fitFigures({ status: "stale", baseAudioSec: 9, speed: 1, slotSec: 2 })).toEqual({
      effAudioSec: 0,
      fitRatio: 0,
      overflow: false,
      bigOverflow: false,
      slack: false,
    });
  });
});

describe("takeWave", () => {
  it("is the same for the same id, differs by id, has 26 bars a second (10 at least) within 0.06..1", () => {
    const a = takeWave("take-1", 2);
    expect(takeWave("take-1", 2)).toEqual(a);
    expect(takeWave("take-2", 2)).not.toEqual(a);
    expect(a).toHaveLength(52);
    expect(takeWave("x", 0.1)).toHaveLength(10);
    for (const h of a) expect(h).toBeGreaterThan(0);
    expect(Math.max(...a)).toBeLessThanOrEqual(1);
    // The end bars are scaled down: 0.45 at the ends, 0.7 next to them.
    expect(Math.min(...a.slice(2, -2))).toBeGreaterThanOrEqual(0.06);
    expect(a[0]).toBeLessThanOrEqual(0.45);
  });
});

describe("take views", () => {
  it("keeps the previous view of an unchanged take, and its wave while the slot stays", () => {
    const groupsById = new Map([["a", { ...record("a"), envelope: { start: 1, end: 3 } }]]);
    const take = {
      id: "a",
      clauseGroupIds: ["a"],
      origin: "auto" as const,
      status: "ready" as const,
      targetDurationMs: 2000,
    };
    const build = (t: typeof take, previous?: DubTakeView[], text = "hola") =>
      buildTakeViews({
        takes: [t],
        groupsById,
        speakers: buildSpeakers({
          groups: [...groupsById.values()],
          data: { speakerVoices: {}, takes: [] },
          voices: [],
        }),
        textsOf: () => ({ text, original: "hello" }),
        previous: new Map((previous ?? []).map((v) => [v.takeId, v])),
      });
    const first = build(take);
    expect(build(take, first)[0]).toBe(first[0]);
    const edited = build(take, first, "otra")[0];
    expect(edited).not.toBe(first[0]);
    expect(edited.text).toBe("otra");
    expect(edited.wave).toBe(first[0].wave);
    groupsById.set("a", { ...record("a"), envelope: { start: 1, end: 4 } });
    const longer = build(take, first)[0];
    expect(longer.wave).toEqual(takeWave("a", 3));
    expect(longer.wave).not.toEqual(first[0].wave);
  });
});

describe("speakers", () => {
  const data = (extra: Partial<DubbingMediaData> = {}): DubbingMediaData => ({
    speakerVoices: {},
    takes: [],
    ...extra,
  });

  it("lists speakers by first appearance, groups without one as one speaker, then manual ones", () => {
    const speakers = buildSpeakers({
      groups: [record("a", "S2"), record("b"), record("c", "S1"), record("d", "S2"), record("e")],
      data: data({
        manualSpeakers: ["manual_1", "S1"],
        speakerNames: { S1: "ana maría lópez" },
        speakerVoices: { S2: { speakerId: "S2", voiceId: "cast" } },
      }),
      voices: FALLBACK_VOICES,
    });
    expect(speakers.map((s) => [s.speakerId, s.label, s.initials, s.voiceId, s.origin])).toEqual([
      ["S2", "Speaker 1", "S1", "cast", "diarized"],
      [null, "Speaker 2", "S2", "fallback-iris", "diarized"],
      ["S1", "ana maría lópez", "AM", "fallback-orson", "manual"],
      ["manual_1", "Speaker 4", "S4", "fallback-kestrel", "manual"],
    ]);
  });

  it("gives speaker k the fallback voice k mod 4 and colour k mod 6", () => {
    const groups = Array.from({ length: 7 }, (_, k) => record(`g${k}`, `S${k}`));
    const speakers = buildSpeakers({ groups, data: data(), voices: FALLBACK_VOICES });
    expect(speakers.map((s) => s.voiceId)).toEqual([0, 1, 2, 3, 0, 1, 2].map((k) => FALLBACK_VOICES[k].voiceId));
    expect(speakers[6].color).toBe(speakers[0].color);
    expect(speakers[5].color).not.toBe(speakers[0].color);
  });

  it("takes initials from the first two words, or ? for none", () => {
    expect(initialsOf("  élodie   du pont ")).toBe("ÉD");
    expect(initialsOf("   ")).toBe("?");
  });
});

describe("readiness and the current take", () => {
  const view = (extra: Partial<DubTakeView>) =>
    ({
      takeId: "t",
      status: "idle",
      text: "x",
      original: "y",
      bigOverflow: false,
      start: 0,
      end: 1,
      ...extra,
    }) as DubTakeView;

  it("counts untranslated takes as those with an original and no text", () => {
    const r = readinessOf([
      view({ status: "ready" }),
      view({ status: "stale", bigOverflow: true }),
      view({ text: " " }),
      view({ text: "", original: "" }),
    ]);
    expect(r).toEqual({ total: 4, ready: 1, stale: 1, attention: 1, untranslated: 1 });
  });

  it("finds the first take with start <= time < end", () => {
    const takes = [view({ takeId: "a", start: 0, end: 2 }), view({ takeId: "b", start: 2, end: 3 })];
    expect(takeAt(takes, 2)).toBe("b");
    expect(takeAt(takes, 1.99)).toBe("a");
    expect(takeAt(takes, 3)).toBeNull();
    expect(takeAt(takes, Number.NaN)).toBeNull();
  });
});
