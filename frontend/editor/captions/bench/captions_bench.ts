// Caption list and export figures on 5,000 cues with a 5,000-cue translation
// track, each beside an anchor measured in the same run. Run through
// bench/editor_captions_bench.sh.
import { EditorCore } from "../../../editor_core/editor_core";
import type { TextElement } from "../../../editor_core/model";
import { fakeMedia, fakePort, fakeTrackMap } from "../../../editor_core/testing/editor_harness";
import { cue, mainTrack, project, textTrack } from "../../../editor_core/testing/fixtures";
import { collectExportCues, type ExportInput } from "../../export/export_subtitles";
import { buildSubtitleFile } from "../../export/subtitle_file";
import { assembleCueList, filterCueList, retimeCueList } from "../cue_list";
import { cueWarning, GraphemeCounter } from "../cue_warnings";

const CUES = 5000;
const WORDS = ["morning", "light", "falls", "across", "the", "quiet", "harbour", "boats", "drift", "slowly"];

const track = (prefix: string, lang: string): TextElement[] =>
  Array.from({ length: CUES }, (_, i) =>
    cue(`${prefix}${i}`, i * 1.2, 1.1, {
      content: `${lang} ${WORDS[i % 10]} ${WORDS[(i * 7) % 10]} ${WORDS[(i * 3) % 10]} number ${i}`,
      clauseGroupId: `g${i >> 1}`,
    }),
  );

function p95(samples: number[]): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))];
}

function timed(fn: () => void, repeat: number): number[] {
  const out: number[] = [];
  for (let i = 0; i < repeat; i++) {
    const t0 = performance.now();
    fn();
    out.push(performance.now() - t0);
  }
  return out;
}

const ms = (v: number) => `${v.toFixed(2)} ms`;
const line = (name: string, value: string, anchorName: string, anchor: string) =>
  console.log(`${name.padEnd(46)} ${value.padStart(12)}   anchor ${anchorName}: ${anchor}`);

function main() {
  const source = track("s", "en");
  const translation = track("t", "es");
  const mappings = [{ trackId: "src", translationTrackId: "tr", sourceLanguage: "en", translationLanguage: "es" }];
  const cuesOf = (id: string) => (id === "src" ? source : translation);

  // Export text of both formats against JSON.stringify of the same cues.
  const input: ExportInput = {
    tracks: [textTrack("src", source), textTrack("tr", translation)],
    mappings,
    speakerOf: () => undefined,
    mergeOptions: () => ({
      enabled: true,
      minCueMs: 1000,
      maxCueMs: 6000,
      maxLines: 2,
      maxCharsPerLine: 42,
      hardPauseMs: 800,
      speakerSeparator: " / ",
    }),
    textOptions: { stripTrailingClausePunctuation: true },
  };
  const stringify = p95(timed(() => JSON.stringify([source, translation]), 20));
  for (const format of ["srt", "vtt"] as const) {
    const build = p95(timed(() => buildSubtitleFile(collectExportCues(input, "bilingual"), format), 20));
    line(
      `${format.toUpperCase()} bilingual text, 5,000 cues (p95)`,
      ms(build),
      "JSON.stringify of the cues",
      ms(stringify),
    );
  }

  // The list's assembly and one keystroke of search, against the bare filter.
  const assemble = p95(timed(() => assembleCueList(["src", "tr"], mappings, cuesOf), 20));
  const sortAnchor = p95(timed(() => [...source, ...translation].sort((a, b) => a.startTime - b.startTime), 20));
  line("list assembly and pairing (p95)", ms(assemble), "sort of both tracks", ms(sortAnchor));
  const items = assembleCueList(["src", "tr"], mappings, cuesOf);

  // A timeline drag's release: one cue retimed, the list updated in place, beside assembling it again.
  const moved = source.map((c, i) => (i === 2500 ? { ...c, startTime: c.startTime + 0.3 } : c));
  const movedCuesOf = (id: string) => (id === "src" ? moved : translation);
  const byId = new Map([...moved, ...translation].map((c) => [c.id, c]));
  const retime = p95(
    timed(
      () =>
        retimeCueList(items, ["src"], ["src", "tr"], mappings, movedCuesOf, (id) => byId.get(id) ?? null, ["s2500"]),
      20,
    ),
  );
  line("one cue's timing change, list updated (p95)", ms(retime), "list assembly", ms(assemble));
  const typed = "harbour b";
  let k = 0;
  const search = p95(timed(() => filterCueList(items, typed.slice(0, 1 + (k++ % typed.length))), 45));
  k = 0;
  const bare = p95(
    timed(() => {
      const needle = typed.slice(0, 1 + (k++ % typed.length));
      return items.filter((i) => i.element.content.toLowerCase().includes(needle));
    }, 45),
  );
  line("search per keystroke (p95)", ms(search), "the filter alone", ms(bare));

  // Warnings over the whole list: cold, then warm (the two-generation cache).
  const counter = new GraphemeCounter();
  const budgets = { source: 42, translation: 42 };
  const warn = () => items.forEach((i) => cueWarning(i, budgets, input.textOptions, counter));
  const cold = timed(warn, 1)[0];
  const warm = p95(timed(warn, 10));
  line("warnings of 5,000 rows, warm cache (p95)", ms(warm), "cold", ms(cold));

  // Bytes sent to native per keystroke: live typing patches the cue in the core.
  const port = fakePort(() => null);
  const core = new EditorCore({
    port,
    storage: { saveProject: async () => {} },
    media: fakeMedia(),
    trackMap: fakeTrackMap(),
    toast: () => {},
    createAudioContext: () => ({}) as AudioContext,
  });
  core.project.setActiveProject(project([textTrack("src", source), textTrack("tr", translation), mainTrack()]));
  const before = port.calls.length;
  for (let i = 0; i < 20; i++)
    core.timeline.updateElements({
      updates: [{ trackId: "src", elementId: "s10", updates: { content: `typed ${"x".repeat(i)}` } }],
      pushHistory: false,
    });
  const sent = port.calls.slice(before).reduce((n, [, args]) => n + JSON.stringify(args).length, 0) / 20;
  const wholeTrack = JSON.stringify({ elements: core.subtitle.getCuesForTrack("src"), targetCueId: "s10" }).length;
  line("bytes to native per keystroke", `${sent.toFixed(0)} B`, "one whole-track call", `${wholeTrack} B`);
  core.dispose();
}

main();
