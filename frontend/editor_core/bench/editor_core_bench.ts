// Editor core figures, each beside an anchor measured in the same run.
// Run through bench/editor_core_bench.sh (needs node --expose-gc for memory).
import { EditorCore } from "../editor_core";
import type { Project, TextElement } from "../model";
import { fakeMedia, fakePort, fakeTrackMap } from "../testing/editor_harness";
import { cue, mainTrack, project, textTrack } from "../testing/fixtures";

const CUES = 5000;

function cues(prefix: string): TextElement[] {
  return Array.from({ length: CUES }, (_, i) =>
    cue(`${prefix}${i}`, i * 1.2, 1.1, { content: `Cue number ${i} with a few words`, clauseGroupId: `g${i >> 2}` }),
  );
}

function time(fn: () => void, repeat = 1): number {
  const t0 = performance.now();
  for (let i = 0; i < repeat; i++) fn();
  return (performance.now() - t0) / repeat;
}

function heap(): number {
  (globalThis as { gc?: () => void }).gc?.();
  const node = globalThis as unknown as { process: { memoryUsage(): { heapUsed: number } } };
  return node.process.memoryUsage().heapUsed;
}

const line = (name: string, value: string, anchorName: string, anchor: string) =>
  console.log(`${name.padEnd(44)} ${value.padStart(12)}   anchor ${anchorName}: ${anchor}`);

async function main() {
  let lastJson = "";
  const core = new EditorCore({
    port: fakePort(async (command, args) => (command === "join_cue_texts" ? (args.texts as string[]).join(" ") : null)),
    // What the storage layer sends: the record as JSON text.
    storage: {
      saveProject: async (p: Project) => {
        lastJson = JSON.stringify({ projectId: p.metadata.id, project: p });
      },
    },
    media: fakeMedia(),
    trackMap: fakeTrackMap(),
    toast: () => {},
    createAudioContext: () => ({}) as AudioContext,
  });
  const source = cues("s");
  core.project.setActiveProject(project([textTrack("src", source), textTrack("tr", cues("t")), mainTrack()]));

  // Undo and redo of one cue edit on a 5,000-cue track.
  const edit = (i: number) =>
    core.timeline.updateElements({
      updates: [{ trackId: "src", elementId: `s${i}`, updates: { content: `edit ${i}` } }],
    });
  for (let i = 0; i < 5; i++) edit(i);
  let undo = 0;
  let redo = 0;
  for (let round = 0; round < 5; round++) {
    undo = time(() => core.command.undo(), 5);
    redo = time(() => core.command.redo(), 5);
  }
  const copyAnchor = time(() => source.map((c) => ({ ...c })), 5);
  line("undo, 5,000-cue track (ms)", undo.toFixed(2), "copy of 5,000 cues (ms)", copyAnchor.toFixed(2));
  line("redo, 5,000-cue track (ms)", redo.toFixed(2), "copy of 5,000 cues (ms)", copyAnchor.toFixed(2));

  // Memory held by 200 undo steps.
  core.command.clear();
  const before = heap();
  for (let i = 0; i < 200; i++) edit(i);
  const held = heap() - before;
  const b2 = heap();
  const oneCopy = source.map((c) => ({ ...c }));
  const copyBytes = heap() - b2;
  line(
    "200 undo steps held (MiB)",
    (held / 2 ** 20).toFixed(1),
    "one copy of 5,000 cues (MiB)",
    (copyBytes / 2 ** 20).toFixed(2),
  );
  void oneCopy.length;

  // getVisibleAt once per frame across the timeline.
  const frames = 60 * 60;
  let hits = 0;
  const lookup = time(() => {
    for (let f = 0; f < frames; f++) hits += core.subtitle.getVisibleAt({ time: f / 60 }).length;
  });
  const all = core.subtitle.getCuesForTrack("src");
  const scan = time(() => {
    for (let f = 0; f < frames; f++)
      hits += all.filter((c) => c.startTime <= f / 60 && f / 60 < c.startTime + c.duration).length;
  });
  line(
    "getVisibleAt per frame (µs)",
    ((lookup / frames) * 1000).toFixed(2),
    "linear scan per frame (µs)",
    ((scan / frames) * 1000).toFixed(2),
  );

  // Autosave of the project with its translation track.
  await core.save.flush();
  const t0 = performance.now();
  await core.project.saveCurrentProject();
  const autosave = performance.now() - t0;
  const record = JSON.parse(lastJson);
  const parse = time(() => JSON.parse(lastJson));
  line(
    "autosave, 10,000 cues with translation (ms)",
    autosave.toFixed(2),
    "JSON.parse of the record (ms)",
    parse.toFixed(2),
  );
  line(
    "autosave JSON size (KiB)",
    (lastJson.length / 1024).toFixed(0),
    "cues in the record",
    String(record.project.tracks.reduce((n: number, t: { elements: unknown[] }) => n + t.elements.length, 0)),
  );
  void hits;
  core.dispose();
}

void main();
