// When the preview's overlay hears of cue changes.
import type { SubtitleManager } from "../../editor_core/subtitles/subtitle_manager";
import { followUpFrame } from "../state";

/**
 * Cue changes for the overlay. A typed key's text follows in a later frame, after the other views that
 * follow the key: the presentation is rebuilt over every cue, the heaviest of them, which would hold up
 * the key's own frame. Other changes at once.
 */
export function subscribeShownCues(subtitles: Pick<SubtitleManager, "subscribe">, onChange: () => void): () => void {
  let cancel: (() => void) | null = null;
  const off = subtitles.subscribe({}, (signal) => {
    if (signal.kind !== "content-edit") return onChange();
    cancel ??= followUpFrame(
      () => {
        cancel = null;
        onChange();
      },
      { last: true },
    );
  });
  return () => {
    off();
    cancel?.();
  };
}
