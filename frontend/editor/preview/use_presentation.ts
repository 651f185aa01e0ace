// The overlay's query over the presentation cues, rebuilt when the tracks,
// the styles, the mappings, the merge switch or the line settings change.
import { useCallback, useMemo, useRef } from "react";
import { useStore } from "zustand";
import type { EditorCore } from "../../editor_core/editor_core";
import type { Services } from "../../services/services";
import {
  presentationMergeOptions,
  speakerFromClauseGroups,
  subtitleDisplayStore,
  type CueTextOptions,
} from "../presentation";
import {
  buildPresentationTracks,
  visibleSubtitlesAt,
  type PresentationTracks,
  type ShownCue,
} from "./presentation_cues";

export interface Presentation {
  getVisibleSubtitles(query: { trackIds: string[]; time: number }): ShownCue[];
  cueTextOptions: CueTextOptions;
  translationTrackIds: ReadonlySet<string>;
}

/** Whether the open project has a translation track (the display cycle has three steps then). */
export function useHasTranslation(services: Services, projectId: string): boolean {
  return useStore(services.subtitleStores.jobs, (s) =>
    Object.values(s.subtitleTrackMap).some((m) => m.projectId === projectId && !!m.translationTrackId),
  );
}

export function usePresentation(core: EditorCore, services: Services, projectId: string): Presentation {
  const { jobs, style, segmentation } = services.subtitleStores;
  const display = subtitleDisplayStore(services.preferences);
  const trackMap = useStore(jobs, (s) => s.subtitleTrackMap);
  const projectStyle = useStore(style, (s) => s.projectStyles[projectId] ?? null);
  const lines = useStore(segmentation);
  const mergeEnabled = useStore(display, (s) => s.presentationMergeEnabled);
  const strip = useStore(display, (s) => s.stripTrailingClausePunctuation);

  const mappings = useMemo(
    () => Object.values(trackMap).filter((m) => m.projectId === projectId),
    [trackMap, projectId],
  );
  const translationTrackIds = useMemo(
    () => new Set(mappings.flatMap((m) => (m.translationTrackId ? [m.translationTrackId] : []))),
    [mappings],
  );
  const cueTextOptions = useMemo(() => ({ stripTrailingClausePunctuation: strip }), [strip]);

  // Keyed by the timeline's track list, which changes with every cue edit (typing included).
  const cache = useRef<{ key: unknown; inputs: unknown; tracks: PresentationTracks } | null>(null);
  const inputs = useMemo(
    () => ({ mappings, projectStyle, lines, mergeEnabled }),
    [mappings, projectStyle, lines, mergeEnabled],
  );
  const getVisibleSubtitles = useCallback(
    ({ trackIds, time }: { trackIds: string[]; time: number }) => {
      const tracks = core.timeline.getTracks();
      let entry = cache.current;
      if (!entry || entry.key !== tracks || entry.inputs !== inputs) {
        const project = core.project.getActiveOrNull();
        const built = buildPresentationTracks({
          tracks,
          mappings: inputs.mappings,
          style: inputs.projectStyle,
          canvasHeight: project?.settings.canvasSize.height ?? 1080,
          speakerOf: speakerFromClauseGroups(core.subtitle.getAllClauseGroups()),
          mergeOptions: (source, translation) =>
            presentationMergeOptions(source, translation, { lines: inputs.lines, mergeEnabled: inputs.mergeEnabled }),
        });
        entry = { key: tracks, inputs, tracks: built };
        cache.current = entry;
      }
      return visibleSubtitlesAt(entry.tracks, time, trackIds);
    },
    [core, inputs],
  );
  return { getVisibleSubtitles, cueTextOptions, translationTrackIds };
}
