import type { CueBlock } from "../native_commands";
import type { ClauseGroupRecord, TextElement, TimelineTrack } from "../model";
import type { SubtitleStyle } from "../stores/cue_style";
import { buildClauseGroupRecords } from "../subtitles/clause_groups";
import { blocksToCueElements, placeSubtitleTrack } from "../subtitles/cue_blocks";
import { Command, type EditorContext } from "./command";

/** A transcription's cues on a text track and its clause groups, in one undoable step. */
export class ApplySubtitleTrackCommand extends Command {
  private readonly cues: TextElement[];
  private readonly records: ClauseGroupRecord[];
  private trackId: string | null = null;
  private savedTracks: TimelineTrack[] | null = null;
  private savedGroups: ClauseGroupRecord[] = [];

  constructor(
    private readonly editor: EditorContext,
    blocks: readonly CueBlock[],
    private readonly mediaId: string,
    private readonly existingTrackId?: string | null,
    style?: SubtitleStyle | null,
  ) {
    super();
    this.cues = blocksToCueElements(blocks, style);
    this.records = buildClauseGroupRecords(mediaId, [...blocks]);
  }

  /** The track the cues went on, once executed. */
  getTrackId(): string | null {
    return this.trackId;
  }

  execute(): void {
    const { timeline, subtitle } = this.editor;
    this.savedTracks = timeline.getTracks();
    this.savedGroups = subtitle.getClauseGroupsForMedia(this.mediaId);
    // A redo fills the same track it made the first time.
    const placed = placeSubtitleTrack(this.savedTracks, this.cues, this.trackId ?? this.existingTrackId);
    if (this.trackId && placed.trackId !== this.trackId) {
      const made = placed.tracks.find((t) => t.id === placed.trackId)!;
      made.id = this.trackId;
    }
    this.trackId = this.trackId ?? placed.trackId;
    subtitle.transaction(() => {
      timeline.updateTracks(placed.tracks);
      subtitle.setClauseGroupsForMedia({ mediaId: this.mediaId, records: this.records });
    });
  }

  undo(): void {
    if (!this.savedTracks) return;
    const { timeline, subtitle } = this.editor;
    subtitle.transaction(() => {
      timeline.updateTracks(this.savedTracks!);
      subtitle.setClauseGroupsForMedia({ mediaId: this.mediaId, records: this.savedGroups });
    });
  }
}
