// Writing the project's subtitles as the preview shows them to a file the
// user picks: presentation rules applied, each cue with its translation.
import { messageOf } from "../../editor_core/error_text";
import type { TextElement, TimelineTrack } from "../../editor_core/model";
import type { SubtitleTrackMapping } from "../../editor_core/stores/subtitle_jobs";
import type { EditorShellService } from "../../services/editor_shell";
import { pairTranslations } from "../captions/pairing";
import {
  presentationCuesByTrack,
  stripClauseEnding,
  type CueTextOptions,
  type MergeOptions,
  type SpeakerOf,
} from "../presentation";
import {
  buildSubtitleFile,
  cueTextForMode,
  type ExportCue,
  type ExportMode,
  type SubtitleFormat,
} from "./subtitle_file";

export interface ExportRequest {
  format: SubtitleFormat;
  mode?: ExportMode;
}

type Mapping = Pick<SubtitleTrackMapping, "trackId" | "translationTrackId" | "sourceLanguage" | "translationLanguage">;

export interface ExportInput {
  tracks: readonly TimelineTrack[];
  /** The project's subtitle track mappings. */
  mappings: readonly Mapping[];
  speakerOf: SpeakerOf;
  mergeOptions(sourceLanguage: string, translationLanguage?: string): MergeOptions;
  textOptions: CueTextOptions;
}

const textCues = (track: TimelineTrack) =>
  track.elements.filter((e): e is TextElement => e.type === "text").sort((a, b) => a.startTime - b.startTime);

/** The text tracks that are not a mapping's translation track, each with its translation track. */
export function exportedTracks(
  tracks: readonly TimelineTrack[],
  mappings: readonly Mapping[],
): { track: TimelineTrack; translation?: TimelineTrack }[] {
  const translationIds = new Set(mappings.flatMap((m) => (m.translationTrackId ? [m.translationTrackId] : [])));
  return tracks
    .filter((t) => t.type === "text" && !translationIds.has(t.id))
    .map((track) => {
      const id = mappings.find((m) => m.trackId === track.id)?.translationTrackId;
      return { track, translation: tracks.find((t) => t.id === id && t.type === "text") };
    });
}

/** Whether the Export menu has anything to write, and whether it offers the translation modes. */
export function exportAvailability(tracks: readonly TimelineTrack[], mappings: readonly Mapping[]) {
  const exported = exportedTracks(tracks, mappings);
  const hasSubtitles = exported.some(({ track }) => track.elements.length > 0);
  const hasTranslations = hasSubtitles && exported.some(({ translation }) => (translation?.elements.length ?? 0) > 0);
  return { hasSubtitles, hasTranslations };
}

/** The cues to write in a mode, in time order, before blank ones are left out. */
export function collectExportCues(input: ExportInput, mode: ExportMode): ExportCue[] {
  const exported = exportedTracks(input.tracks, input.mappings);
  const involved = exported.flatMap(({ track, translation }) => (translation ? [track, translation] : [track]));
  const shown = presentationCuesByTrack(
    involved.map((t) => ({ id: t.id, cues: textCues(t) })),
    [...input.mappings],
    input.speakerOf,
    input.mergeOptions,
  );
  const text = (cue: TextElement | undefined) => stripClauseEnding((cue?.content ?? "").trim(), input.textOptions);
  const rows: { cue: TextElement; translation?: TextElement }[] = [];
  for (const { track, translation } of exported) {
    const cues = shown.get(track.id) ?? [];
    const pairs = pairTranslations(cues, translation ? (shown.get(translation.id) ?? []) : []);
    for (const cue of cues) rows.push({ cue, translation: pairs.get(cue.id) });
  }
  rows.sort((a, b) => a.cue.startTime - b.cue.startTime);
  return rows.map(({ cue, translation }) => ({
    startTime: cue.startTime,
    endTime: cue.startTime + cue.duration,
    text: cueTextForMode(text(cue), text(translation), mode),
  }));
}

export const EXPORT_FILTERS: Record<SubtitleFormat, { name: string; extensions: string[] }> = {
  srt: { name: "SubRip Subtitle", extensions: ["srt"] },
  vtt: { name: "WebVTT Subtitle", extensions: ["vtt"] },
};

export interface ExportDeps {
  input(): ExportInput;
  projectName: string | undefined;
  shell: Pick<EditorShellService, "pickSavePath" | "writeTextFile">;
  toast(kind: "success" | "error", title: string, description?: string): void;
}

export async function exportSubtitles(deps: ExportDeps, request: ExportRequest): Promise<void> {
  try {
    const text = buildSubtitleFile(collectExportCues(deps.input(), request.mode ?? "source"), request.format);
    const path = await deps.shell.pickSavePath({
      defaultPath: `${deps.projectName || "subtitles"}.${request.format}`,
      filters: [EXPORT_FILTERS[request.format]],
    });
    if (!path) return;
    await deps.shell.writeTextFile(path, text);
    deps.toast("success", "Subtitles exported");
  } catch (error) {
    deps.toast("error", "Failed to export subtitles", messageOf(error) || "Unknown error");
  }
}
