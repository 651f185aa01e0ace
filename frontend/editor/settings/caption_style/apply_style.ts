// Applying a caption style: the project's stored style, and every cue of its
// subtitle tracks (translations one gap further out) in one undoable step.
import type { StoreApi } from "zustand/vanilla";
import type { EditorCore } from "../../../editor_core/editor_core";
import type { CanvasSize, TextElement } from "../../../editor_core/model";
import { applySubtitleStyle, translationStyle, type SubtitleStyle } from "../../../editor_core/stores/cue_style";
import type { SubtitleStyleState } from "../../../editor_core/stores/subtitle_style";
import type { SubtitleTrackMapping } from "../../../editor_core/stores/subtitle_jobs";
import { normaliseStyle, translationGap } from "./style_rules";

export interface StyleTarget {
  core: Pick<EditorCore, "timeline" | "subtitle" | "project">;
  styles: StoreApi<SubtitleStyleState>;
  projectId: string;
  /** The open project's subtitle track mappings. */
  mappings: SubtitleTrackMapping[];
}

export function canvasOf(target: Pick<StyleTarget, "core">): CanvasSize {
  return target.core.project.getActiveOrNull()?.settings.canvasSize ?? { width: 1920, height: 1080 };
}

/** The source tracks' and translation tracks' ids of the mappings. */
export function subtitleTrackIds(mappings: SubtitleTrackMapping[]) {
  return {
    source: [...new Set(mappings.map((m) => m.trackId))],
    translation: [...new Set(mappings.flatMap((m) => (m.translationTrackId ? [m.translationTrackId] : [])))],
  };
}

/** The earliest cue of the project's subtitle tracks, or null before there is one. */
export function firstSubtitleCue(target: Pick<StyleTarget, "core" | "mappings">): TextElement | null {
  let first: TextElement | null = null;
  for (const trackId of subtitleTrackIds(target.mappings).source) {
    const cue = target.core.subtitle.getCuesForTrack(trackId)[0];
    if (cue && (!first || cue.startTime < first.startTime)) first = cue;
  }
  return first;
}

/** Stores the style (normalised) as the project's; the stored style is returned. */
export function storeStyle(target: StyleTarget, style: SubtitleStyle): SubtitleStyle {
  const stored = normaliseStyle(style);
  target.styles.getState().setProjectStyle(target.projectId, stored);
  return stored;
}

/**
 * Every subtitle cue takes the style, every translation cue the style one gap
 * further from the centre: one undoable step, none when there is no cue.
 * The step replaces the styled tracks whole: one snapshot per track, where a
 * per-cue update would snapshot its track once for every cue.
 */
export function styleCues(target: StyleTarget, style: SubtitleStyle): boolean {
  const { source, translation } = subtitleTrackIds(target.mappings);
  const moved = translationStyle(style, translationGap(canvasOf(target).height));
  const replacements = [
    ...source.map((trackId) => ({ trackId, style })),
    ...translation.map((trackId) => ({ trackId, style: moved })),
  ]
    .map(({ trackId, style: s }) => ({
      trackId,
      elements: target.core.subtitle.getCuesForTrack(trackId).map((cue) => applySubtitleStyle(cue, s)),
    }))
    .filter((r) => r.elements.length > 0);
  if (replacements.length === 0) return false;
  target.core.timeline.replaceMultipleTextTrackElements({ replacements });
  return true;
}

/** A discrete change: stored, and applied to the cues with one undo entry. */
export function applyStyle(target: StyleTarget, style: SubtitleStyle): SubtitleStyle {
  const stored = storeStyle(target, style);
  styleCues(target, stored);
  return stored;
}
