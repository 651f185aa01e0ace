import { afterEach, describe, expect, it, vi } from "vitest";
import { render } from "@testing-library/react";
import { dubbingStateHarness, group, storedTake } from "./testing";
import { FALLBACK_VOICES } from "./catalog";
import { useDubbingStateContext } from "./dubbing_state_provider";

afterEach(() => vi.restoreAllMocks());

describe("DubbingStateController", () => {
  it("derives the takes of the media item, stores them once without an undo step, and joins texts natively", async () => {
    // a (0.9 s) and b are 0.5 s apart: one take; c is alone.
    const h = dubbingStateHarness([group("a", 0, 0.9), group("b", 1.4, 4.4), group("c", 6, 8)]);
    await h.start();
    const s = h.state();
    expect(s.ready).toBe(true);
    expect(s.mediaId).toBe("m");
    expect(s.takes.map((t) => [t.takeId, t.clauseGroupIds, t.start, t.end, t.status])).toEqual([
      ["a", ["a", "b"], 0, 4.4, "idle"],
      ["c", ["c"], 6, 8, "idle"],
    ]);
    expect(h.stored().takes.map((t) => t.id)).toEqual(["a", "c"]);
    expect(h.core.command.canUndo()).toBe(false);
    // Group texts come through the native join, and the take's texts are joined again.
    expect(s.takes[0].text).toBe("texto a / texto b");
    expect(s.takes[0].original).toBe("source a / source b");
    const asked = h.joins.length;
    // An unrelated change asks for no join again.
    h.core.project.setTimelineViewState({ zoomLevel: 2, scrollLeft: 0, playheadTime: 0 });
    await h.settle();
    expect(h.joins.length).toBe(asked);
    // Nor, after a derivation that read no text again, a group whose record moved while its texts stayed.
    h.core.dubbing.setSpeakerName({ mediaId: "m", speakerId: "nobody", name: "x", pushHistory: false });
    await h.settle();
    const records = h.core.subtitle.getClauseGroupsForMedia("m");
    h.core.subtitle.setClauseGroupsForMedia({
      mediaId: "m",
      records: records.map((g) => (g.id === "a" ? { ...g, revision: 2 } : g)),
    });
    await h.settle();
    expect(h.state().takes[0].revision).toBe(2);
    expect(h.joins.length).toBe(asked);
  });

  it("voices the source text without a translation track, and counts no take untranslated", async () => {
    const h = dubbingStateHarness([group("a", 0, 2), group("b", 3, 5)], { translation: false });
    await h.start();
    expect(h.state().takes.map((t) => t.text)).toEqual(["source a", "source b"]);
    expect(h.state().readiness.untranslated).toBe(0);
    expect(h.state().canEditText("translation")).toBe(false);
    expect(h.state().canEditText("source")).toBe(true);
  });

  it("counts a group with blank translation cues and no stored translation as untranslated", async () => {
    const h = dubbingStateHarness([
      group("a", 0, 2, { translation: " " }),
      group("b", 3, 5, { translation: "", extra: { translatedTextByLang: { es: "hola" } } }),
    ]);
    await h.start();
    expect(h.state().takes.map((t) => t.text)).toEqual(["", "hola"]);
    expect(h.state().readiness.untranslated).toBe(1);
  });

  it("uses the fallback voices until the backend's arrive, and keeps them when the list fails", async () => {
    let answer!: (voices: { voiceId: string; name: string }[]) => void;
    const h = dubbingStateHarness([group("a", 0, 2, { speakerId: "S1" }), group("b", 3, 5, { speakerId: "S2" })], {
      voices: () => new Promise((r) => (answer = r)),
    });
    await h.start();
    expect(h.state().voices).toEqual(FALLBACK_VOICES);
    expect(h.state().takes.map((t) => t.voiceId)).toEqual(["fallback-atlas", "fallback-iris"]);
    answer([{ voiceId: "v-ava", name: "Ava" }]);
    await h.settle();
    expect(h.state().takes.map((t) => t.voiceId)).toEqual(["v-ava", "v-ava"]);

    vi.spyOn(console, "warn").mockImplementation(() => {});
    const failing = dubbingStateHarness([group("a", 0, 2)], { voices: async () => Promise.reject(new Error("x")) });
    await failing.start();
    expect(failing.state().voices).toEqual(FALLBACK_VOICES);
  });

  it("turns takes stuck in generating into failed on start, for the media item it works on", async () => {
    const h = dubbingStateHarness([group("a", 0, 2)]);
    await h.start();
    expect(h.generation.recoverStuckTakes).toHaveBeenCalledWith("p1", "m");
  });

  it("marks a ready take stale once the text under it is edited (the group's revision moves)", async () => {
    const h = dubbingStateHarness([group("a", 0, 2, { revision: 3 }), group("b", 4, 6)], {
      dubbing: {
        speakerVoices: {},
        takes: [
          storedTake("a", "ready", {
            lastGeneratedRevision: 3,
            audioArtifactPath: "/dub/a.mp3",
            actualDurationMs: 1900,
          }),
          storedTake("b", "ready", { audioArtifactPath: "/dub/b.mp3", actualDurationMs: 1900 }),
        ],
      },
    });
    await h.start();
    expect(h.state().takes[0].status).toBe("ready");
    const [before, untouched] = h.state().takes;
    await h.state().commitTakeText("a", "translation", "texto a", "  otro texto  ");
    await h.settle();
    expect(h.core.subtitle.getClauseGroupsForMedia("m")[0]).toMatchObject({
      revision: 4,
      translatedTextByLang: { es: "otro texto" },
    });
    expect(h.state().takes[0]).toMatchObject({ status: "stale", text: "otro texto" });
    // Only the edited take gets a new view: the other keeps its object for the memoised rows.
    expect(h.state().takes[0]).not.toBe(before);
    expect(h.state().takes[1]).toBe(untouched);
  });

  it("after each kind of change derives what a full derivation of the same project derives", async () => {
    // a and b form one take (a is short and close); c, d and e stand alone; all ready at revision 1.
    const h = dubbingStateHarness(
      [
        group("a", 0, 0.8, { speakerId: "S1" }),
        group("b", 1, 3, { speakerId: "S1" }),
        group("c", 4, 6, { speakerId: "S1" }),
        group("d", 7, 9, { speakerId: "S2" }),
        group("e", 10, 12, { speakerId: "S2" }),
      ],
      {
        dubbing: {
          speakerVoices: {},
          takes: ["a", "c", "d", "e"].map((id) =>
            storedTake(id, "ready", { clauseGroupIds: id === "a" ? ["a", "b"] : [id], targetDurationMs: 0 }),
          ),
        },
      },
    );
    await h.start();
    const status = (id: string) => h.state().takes.find((t) => t.takeId === id)?.status;
    const steps: [string, () => unknown, (() => void)?][] = [
      [
        "a text edit",
        () => h.state().commitTakeText("c", "translation", "texto c", "otro c"),
        () => expect([status("c"), status("d")]).toEqual(["stale", "ready"]),
      ],
      [
        "a stored translation with the cues as they were",
        () =>
          h.core.subtitle.setClauseGroupsForMedia({
            mediaId: "m",
            records: h.core.subtitle
              .getClauseGroupsForMedia("m")
              .map((g) => (g.id === "e" ? { ...g, translatedTextByLang: { es: "guardado" }, revision: 2 } : g)),
          }),
        () =>
          expect(h.state().takes.find((t) => t.takeId === "e")).toMatchObject({ text: "guardado", status: "stale" }),
      ],
      [
        "a stored take's generation record alone",
        () =>
          h.core.dubbing.patchTake({
            mediaId: "m",
            takeId: "d",
            patch: { lastGeneratedRevision: 0 },
            pushHistory: false,
          }),
        () => expect(status("d")).toBe("stale"),
      ],
      ["a merged take's text", () => h.state().commitTakeText("a", "translation", "x", "juntos")],
      ["a merge", () => h.state().mergeTakes(["c", "d"])],
      ["a split", () => h.core.dubbing.splitTake({ mediaId: "m", clauseGroupId: "a", pushHistory: true })],
      ["a speaker change", () => h.state().setTakeSpeaker("e", "S1")],
      ["a voice cast", () => h.state().castSpeakerVoice("S1", "fallback-iris")],
      ["undo", () => h.state().undo()],
    ];
    for (const [name, step, check] of steps) {
      const before = h.state().takes;
      await step();
      await h.settle();
      check?.();
      const full = await h.fresh();
      expect(h.state().takes, name).toEqual(full.takes);
      expect(h.state().speakers, name).toEqual(full.speakers);
      expect(h.state().takes, name).not.toEqual(before);
    }
  });

  it("follows the take under the playhead", async () => {
    const h = dubbingStateHarness([group("a", 0, 2), group("b", 3, 5)]);
    await h.start();
    expect(h.state().currentTakeId).toBe("a");
    h.core.playback.seek({ time: 3.5 });
    await h.settle();
    expect(h.state().currentTakeId).toBe("b");
    h.core.playback.seek({ time: 2.5 });
    await h.settle();
    expect(h.state().currentTakeId).toBeNull();
  });

  it("renames a speaker with the trimmed name, and not to spaces or the same name", async () => {
    const h = dubbingStateHarness([group("a", 0, 2, { speakerId: "S1" })]);
    await h.start();
    h.state().renameSpeaker("S1", "   ");
    expect(h.core.command.canUndo()).toBe(false);
    h.state().renameSpeaker("S1", "  Ana ");
    await h.settle();
    expect(h.state().speakers[0].label).toBe("Ana");
    h.state().renameSpeaker("S1", "Ana");
    h.core.command.undo();
    await h.settle();
    expect(h.state().speakers[0].label).toBe("Speaker 1");
  });

  it("hands generation the takes as they stand, with the project's language", async () => {
    const h = dubbingStateHarness([group("a", 0, 2), group("b", 3, 5)]);
    await h.start();
    await h.state().generateAll();
    const target = h.requests[0].target;
    expect(target).toMatchObject({ projectId: "p1", mediaId: "m" });
    expect(target.takes().map((t) => [t.takeId, t.text, t.voiceId, t.slotSec, t.revision])).toEqual([
      ["a", "texto a", "fallback-atlas", 2, 1],
      ["b", "texto b", "fallback-atlas", 2, 1],
    ]);
    expect(target.isDubAudible()).toBe(true);
    h.preview.getState().setAb("original");
    expect(target.isDubAudible()).toBe(false);
  });

  it("fails to be read outside its provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    function Reader() {
      useDubbingStateContext();
      return null;
    }
    expect(() => render(<Reader />)).toThrow("useDubbingStateContext must be used within a DubbingStateProvider");
  });
});
