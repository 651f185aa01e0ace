import type { EditorContext, MediaGateway, TrackMapGateway } from "./commands/command";
import { CommandManager } from "./commands/command_manager";
import { UpdateProjectSettingsCommand } from "./commands/update_project_settings_command";
import { DubbingManager } from "./dubbing/dubbing_manager";
import type { NativePort } from "./native_port";
import { NativeCommands } from "./native_commands";
import { AudioManager } from "./playback/audio_manager";
import { nativeClipDecoder, type OpenClipDecoder } from "./playback/clip_decoder";
import { ClipSources } from "./playback/clip_sources";
import { browserFrameClock, type FrameClock } from "./playback/frame_clock";
import { PlaybackManager } from "./playback/playback_manager";
import type { Project } from "./model";
import { ProjectManager, type ProjectStore } from "./project/project_manager";
import { SaveManager } from "./project/save_manager";
import { SelectionManager } from "./selection_manager";
import { ClauseGroupTextSync } from "./subtitles/clause_group_text_sync";
import { SubtitleManager } from "./subtitles/subtitle_manager";
import { CueEditQueue } from "./timeline/cue_edit_queue";
import { TimelineManager } from "./timeline/timeline_manager";
import { messageOf } from "./error_text";

/** A manager with a reset for a change of user (the library's folders). */
export interface UserScopedManager {
  resetForUserChange(): void;
}

export interface EditorCoreDeps {
  port: NativePort;
  storage: ProjectStore;
  media: MediaGateway;
  trackMap: TrackMapGateway;
  /** Shows a toast with a title and an optional description. */
  toast(title: string, description?: string): void;
  clock?: FrameClock;
  /** Filled by the library (folders). */
  folder?: UserScopedManager | null;
  /** Makes the webview's audio context (a fake in tests). */
  createAudioContext?(): AudioContext;
  /** Decodes clip audio; the program's decoder unless given (tests). */
  openClipDecoder?: OpenClipDecoder;
  /** Media changes that the audio engine follows. */
  subscribeMedia?(onChange: () => void): () => void;
  /** The library's project load is running (autosave waits for it). */
  isProjectLoading?(): boolean;
  /** Keeps the library list in step with a saved project. */
  upsertSummary?(project: Project): void;
}

/** The one object through which every screen reaches the open project. */
export class EditorCore implements EditorContext {
  private static instance: EditorCore | null = null;
  private static deps: EditorCoreDeps | null = null;

  readonly command: CommandManager;
  readonly playback: PlaybackManager;
  readonly timeline: TimelineManager;
  readonly subtitle: SubtitleManager;
  readonly project: ProjectManager;
  readonly media: MediaGateway;
  readonly save: SaveManager;
  readonly audio: AudioManager;
  readonly clipSources: ClipSources;
  readonly selection: SelectionManager;
  readonly folder: UserScopedManager | null;
  readonly dubbing: DubbingManager;
  readonly trackMap: TrackMapGateway;
  readonly native: NativeCommands;
  /** Native cue edits (split, merge, move, add, delete), one at a time per track. */
  readonly cueEdits: CueEditQueue;
  private readonly textSync: ClauseGroupTextSync;

  constructor(readonly deps: EditorCoreDeps) {
    this.trackMap = deps.trackMap;
    this.native = new NativeCommands(deps.port);
    this.command = new CommandManager();
    this.playback = new PlaybackManager(() => this.timeline.getTotalDuration(), deps.clock ?? browserFrameClock);
    this.timeline = new TimelineManager(this, this.command);
    this.subtitle = new SubtitleManager();
    this.project = new ProjectManager({
      subtitles: this.subtitle,
      storage: deps.storage,
      runSettingsCommand: (updates, pushHistory) => {
        const command = new UpdateProjectSettingsCommand(this, updates, () => this.save.markDirty());
        if (pushHistory) this.command.execute({ command });
        else command.execute();
      },
      markDirty: () => this.save.markDirty(),
      upsertSummary: deps.upsertSummary ? (project) => deps.upsertSummary?.(project) : undefined,
    });
    this.media = deps.media;
    this.save = new SaveManager({
      hasActiveProject: () => this.project.getActiveOrNull() !== null,
      isProjectLoading: () => deps.isProjectLoading?.() ?? false,
      saveCurrentProject: () => this.project.saveCurrentProject(),
      // A load only brings in what is on disk already: nothing to write back.
      subscribeChanges: (onChange) => [
        this.timeline.subscribe(onChange),
        this.subtitle.subscribe({}, (signal) => {
          if (!signal.loaded) onChange();
        }),
      ],
      reportSaveFailure: (error) => deps.toast("Failed to save project", messageOf(error)),
    });
    this.clipSources = new ClipSources({ port: deps.port });
    this.audio = new AudioManager({
      playback: this.playback,
      getTracks: () => this.timeline.getTracks(),
      getDuration: () => this.timeline.getTotalDuration(),
      getMediaAssets: () => this.media.getAssets(),
      subscribeChanges: (onChange) => [
        this.timeline.subscribe(onChange),
        ...(deps.subscribeMedia ? [deps.subscribeMedia(onChange)] : []),
      ],
      createContext: deps.createAudioContext ?? (() => new AudioContext()),
      openDecoder: deps.openClipDecoder ?? nativeClipDecoder(deps.port),
    });
    this.selection = new SelectionManager();
    this.folder = deps.folder ?? null;
    this.dubbing = new DubbingManager(this, this.command);
    this.textSync = new ClauseGroupTextSync({
      subtitles: this.subtitle,
      getTrackMap: () => this.trackMap.getTrackMap(),
      joinCueTexts: (texts) => this.native.joinCueTexts(texts),
    });
    this.cueEdits = new CueEditQueue({
      getCues: (trackId) => this.subtitle.getCuesForTrack(trackId),
      apply: (trackId, result) => {
        const isSource = Object.values(this.trackMap.getTrackMap()).some((m) => m.trackId === trackId);
        this.timeline.replaceMultipleTextTrackElements({
          replacements: [{ trackId, elements: result.elements }, ...(result.alsoReplace ?? [])],
          reconcileSourceTrackId: isSource ? trackId : undefined,
        });
      },
    });
    this.save.start();
  }

  /** Sets what the next `getInstance` builds the core from. */
  static configure(deps: EditorCoreDeps): void {
    EditorCore.deps = deps;
  }

  static getInstance(): EditorCore {
    if (!EditorCore.instance) {
      if (!EditorCore.deps) throw new Error("EditorCore is not configured");
      EditorCore.instance = new EditorCore(EditorCore.deps);
    }
    return EditorCore.instance;
  }

  static reset(): void {
    EditorCore.instance?.dispose();
    EditorCore.instance = null;
  }

  resetForUserChange(): void {
    this.playback.pause();
    this.playback.seek({ time: 0 });
    this.project.setActiveProject(null);
    this.media.clear();
    this.folder?.resetForUserChange();
  }

  dispose(): void {
    this.save.stop();
    this.textSync.dispose();
    this.audio.dispose();
    this.playback.dispose();
  }
}
