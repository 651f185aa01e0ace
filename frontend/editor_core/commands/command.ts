import type { MediaAsset, TimelineTrack } from "../model";
import type { ProjectManager } from "../project/project_manager";
import type { SubtitleTrackMapping } from "../stores/subtitle_jobs";
import type { SubtitleManager, SubtitleSnapshot } from "../subtitles/subtitle_manager";
import type { TimelineManager } from "../timeline/timeline_manager";

/** What the media manager offers the core. */
export interface MediaGateway {
  getAssets(): MediaAsset[];
  getAsset(id: string): MediaAsset | undefined;
  updateAsset(id: string, patch: Partial<MediaAsset>): void;
  clear(): void;
  loadProjectMedia?(projectId: string): Promise<void>;
}

/** The subtitle-jobs store's track mappings. */
export interface TrackMapGateway {
  getTrackMap(): Record<string, SubtitleTrackMapping>;
  setTrackMapping(key: string, mapping: SubtitleTrackMapping): void;
}

/** What commands reach of the editor. */
export interface EditorContext {
  timeline: TimelineManager;
  subtitle: SubtitleManager;
  project: ProjectManager;
  media: MediaGateway;
  trackMap: TrackMapGateway;
}

export abstract class Command {
  abstract execute(): void;
  abstract undo(): void;
  redo(): void {
    this.execute();
  }
}

/** Undo puts the timeline's projected tracks from before execute back. */
export abstract class TimelineCommand extends Command {
  private saved: TimelineTrack[] | null = null;

  constructor(protected readonly editor: EditorContext) {
    super();
  }

  protected saveState(): void {
    this.saved = this.editor.timeline.getTracks();
  }

  undo(): void {
    if (this.saved) this.editor.timeline.updateTracks(this.saved);
  }
}

/** A timeline command about one track. */
export abstract class TrackCommand extends TimelineCommand {
  constructor(
    editor: EditorContext,
    protected readonly trackId: string,
  ) {
    super(editor);
  }

  /** Saves the state, then stores the tracks with this one changed. */
  protected updateTrack(fn: (track: TimelineTrack) => TimelineTrack): void {
    this.saveState();
    this.editor.timeline.updateTracks(mapTrack(this.editor.timeline.getTracks(), this.trackId, fn));
  }
}

/** Undo restores a subtitle snapshot of some tracks. */
export abstract class SubtitleSnapshotCommand extends Command {
  private snapshot: SubtitleSnapshot | null = null;

  constructor(protected readonly editor: EditorContext) {
    super();
  }

  protected takeSnapshot(trackIds: string[] | undefined, includeClauseGroups: boolean): void {
    this.snapshot = this.editor.subtitle.snapshotForUndo({ trackIds, includeClauseGroups });
  }

  undo(): void {
    if (!this.snapshot) return;
    this.editor.subtitle.restoreFromUndo(this.snapshot);
    this.editor.timeline.notifySubtitleProjectionChanged();
  }
}

export class BatchCommand extends Command {
  constructor(readonly commands: Command[]) {
    super();
  }

  execute(): void {
    for (const c of this.commands) c.execute();
  }

  undo(): void {
    for (const c of [...this.commands].reverse()) c.undo();
  }

  redo(): void {
    for (const c of this.commands) c.execute();
  }
}

/** Applies a function to one track of a list, leaving the others. */
export function mapTrack(
  tracks: TimelineTrack[],
  trackId: string,
  fn: (track: TimelineTrack) => TimelineTrack,
): TimelineTrack[] {
  return tracks.map((t) => (t.id === trackId ? fn(t) : t));
}

/**
 * A command that edits cues through the subtitle manager when its targets
 * are cues, and the timeline otherwise; undo takes the matching road back.
 */
export abstract class CueOrTimelineCommand extends Command {
  private cueSnapshot: SubtitleSnapshot | null = null;
  private saved: TimelineTrack[] | null = null;

  constructor(protected readonly editor: EditorContext) {
    super();
  }

  protected snapshotCues(trackIds: string[]): void {
    this.saved = null;
    this.cueSnapshot = this.editor.subtitle.snapshotForUndo({ trackIds, includeClauseGroups: false });
  }

  protected saveState(): void {
    this.cueSnapshot = null;
    this.saved = this.editor.timeline.getTracks();
  }

  /** True when the element is a cue the subtitle manager holds on that track. */
  protected isCue(trackId: string, elementId: string): boolean {
    return this.editor.subtitle.trackOfCue(elementId) === trackId;
  }

  undo(): void {
    if (this.cueSnapshot) {
      this.editor.subtitle.restoreFromUndo(this.cueSnapshot);
      this.editor.timeline.notifySubtitleProjectionChanged();
    } else if (this.saved) {
      this.editor.timeline.updateTracks(this.saved);
    }
  }
}
