import type { ClauseGroupRecord, TextElement } from "../model";
import { SubtitleSnapshotCommand, type EditorContext } from "./command";

export interface GroupTextReplacement {
  trackId: string;
  cues: TextElement[];
}

/** Replaces a clause group's cues and records in one undoable step. */
export class CommitGroupTextCommand extends SubtitleSnapshotCommand {
  constructor(
    editor: EditorContext,
    private readonly recordsByMedia: { mediaId: string; records: ClauseGroupRecord[] }[],
    private readonly replacements: GroupTextReplacement[],
    private readonly preCommitRestore?: { cueId: string; content: string },
  ) {
    super(editor);
  }

  execute(): void {
    const { subtitle } = this.editor;
    // The snapshot must hold the text from before the live edit.
    if (this.preCommitRestore)
      subtitle.patchCue({ id: this.preCommitRestore.cueId, patch: { content: this.preCommitRestore.content } });
    this.takeSnapshot(
      this.replacements.map((r) => r.trackId).filter((id) => subtitle.hasTrack(id)),
      true,
    );
    subtitle.transaction(() => {
      for (const r of this.replacements) subtitle.replaceTrackCues({ trackId: r.trackId, cues: r.cues });
      for (const m of this.recordsByMedia) subtitle.setClauseGroupsForMedia({ mediaId: m.mediaId, records: m.records });
    });
    this.editor.timeline.notifySubtitleProjectionChanged();
  }
}
