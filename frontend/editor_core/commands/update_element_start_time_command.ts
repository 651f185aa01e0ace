import type { ElementRef } from "../timeline/timeline_manager";
import { isLocked, mainTrackStart } from "../timeline/track_rules";
import { CueOrTimelineCommand, type EditorContext } from "./command";

export class UpdateElementStartTimeCommand extends CueOrTimelineCommand {
  constructor(
    editor: EditorContext,
    private readonly targets: ElementRef[],
    private readonly startTime: number,
  ) {
    super(editor);
  }

  execute(): void {
    const { timeline, subtitle } = this.editor;
    const pairs = timeline
      .getElementsWithTracks({ elements: this.targets })
      .filter(({ track, element }) => !isLocked(track, element));
    const requested = Math.max(0, this.startTime);
    if (pairs.length > 0 && pairs.every(({ track, element }) => this.isCue(track.id, element.id))) {
      this.snapshotCues([...new Set(pairs.map((p) => p.track.id))]);
      subtitle.transaction(() => {
        for (const { track, element } of pairs)
          subtitle.patchCue({ id: element.id, patch: { startTime: mainTrackStart(track, requested, element.id) } });
      });
      timeline.notifySubtitleProjectionChanged();
      return;
    }
    this.saveState();
    if (pairs.length === 0) return;
    const ids = new Set(pairs.map((p) => p.element.id));
    timeline.updateTracks(
      timeline.getTracks().map((t) => ({
        ...t,
        elements: t.elements.map((e) => (ids.has(e.id) ? { ...e, startTime: mainTrackStart(t, requested, e.id) } : e)),
      })),
    );
  }
}
