// An open project for the action tests: a 10 s main video, a text track, a
// hand-driven clock and a silent audio context.
import { EditorCore } from "../../editor_core/editor_core";
import { createSnappingStore } from "../../editor_core/stores/editor_view";
import { FakeAudioContext } from "../../editor_core/testing/fake_audio_context";
import { FakeFrameClock } from "../../editor_core/testing/fake_frame_clock";
import { fakeMedia, fakePort, fakeTrackMap } from "../../editor_core/testing/editor_harness";
import { cue, mainTrack, project, textTrack, videoElement } from "../../editor_core/testing/fixtures";
import type { EditorActionContext } from "./action_context";

export function openProject({ fps = 30, duration = 10 }: { fps?: number; duration?: number } = {}) {
  const clock = new FakeFrameClock();
  const core = new EditorCore({
    port: fakePort(),
    storage: { saveProject: async () => {} },
    media: fakeMedia(),
    trackMap: fakeTrackMap(),
    toast: () => {},
    clock,
    createAudioContext: () => new FakeAudioContext() as unknown as AudioContext,
  });
  const base = project([]);
  core.project.setActiveProject(
    project([textTrack("t", [cue("a", 0, 1), cue("b", 2, 1)]), mainTrack([videoElement("v", { duration })])], {
      settings: { ...base.settings, fps },
    }),
  );
  const displayCycles: number[] = [];
  const context: EditorActionContext = {
    core,
    snapping: createSnappingStore(),
    cycleSubtitleDisplayMode: () => displayCycles.push(1),
  };
  return { core, clock, context, displayCycles };
}
