// When the preview's overlay hears of cue changes.
import type { SubtitleManager } from "../../editor_core/subtitles/subtitle_manager";
import { afterNextFrame } from "../state";

/**
 * Cue changes for the overlay. A typed key's text follows in the frame after the one that shows the key:
 * the presentation is rebuilt over every cue, which would hold up the key's own frame. Other changes at once.
 */
export function subscribeShownCues(subtitles: Pick<SubtitleManager, "subscribe">, onChange: () => void): () => void {
  let cancel: (() => void) | null = null;
  const off = subtitles.subscribe({}, (signal) => {
    if (signal.kind !== "content-edit") return onChange();
    cancel ??= afterNextFrame(() => {
      cancel = null;
      onChange();
    });
  });
  return () => {
    off();
    cancel?.();
  };
}
