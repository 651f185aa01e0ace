import type { SubtitleTrackMapping } from "../stores/subtitle_jobs";
import { reconcileClauseGroups } from "../subtitles/reconcile_clause_groups";
import { SubtitleSnapshotCommand, type EditorContext } from "./command";

export class ReconcileClauseGroupsCommand extends SubtitleSnapshotCommand {
  private savedMap: Record<string, SubtitleTrackMapping> = {};

  constructor(
    editor: EditorContext,
    private readonly trackId: string,
  ) {
    super(editor);
  }

  execute(): void {
    const { subtitle, trackMap, project } = this.editor;
    const mapping = Object.values(trackMap.getTrackMap()).find((m) => m.trackId === this.trackId);
    const trackIds = [this.trackId, ...(mapping?.translationTrackId ? [mapping.translationTrackId] : [])].filter((id) =>
      subtitle.hasTrack(id),
    );
    this.takeSnapshot(trackIds, true);
    this.savedMap = { ...trackMap.getTrackMap() };
    reconcileClauseGroups(
      {
        subtitles: subtitle,
        getTrackMap: () => trackMap.getTrackMap(),
        setTrackMapping: (key, m) => trackMap.setTrackMapping(key, m),
        updateDubbingData: (fn) => project.updateDubbingData(fn),
      },
      this.trackId,
    );
    this.editor.timeline.notifySubtitleProjectionChanged();
  }

  undo(): void {
    super.undo();
    for (const [key, mapping] of Object.entries(this.savedMap)) this.editor.trackMap.setTrackMapping(key, mapping);
  }
}
