import { BatchCommand, type Command, type EditorContext } from "../commands/command";
import type { CommandManager } from "../commands/command_manager";
import { AddTrackCommand } from "../commands/add_track_command";
import { CommitGroupTextCommand, type GroupTextReplacement } from "../commands/commit_group_text_command";
import { InsertElementCommand, type Placement } from "../commands/insert_element_command";
import { MoveElementCommand } from "../commands/move_element_command";
import { ReconcileClauseGroupsCommand } from "../commands/reconcile_clause_groups_command";
import { RemoveTrackCommand } from "../commands/remove_track_command";
import { ReplaceTextTrackElementsCommand } from "../commands/replace_text_track_elements_command";
import { ToggleElementsMutedCommand } from "../commands/toggle_elements_muted_command";
import { ToggleTrackMuteCommand } from "../commands/toggle_track_mute_command";
import { ToggleTrackVisibilityCommand } from "../commands/toggle_track_visibility_command";
import { UpdateElementDurationCommand } from "../commands/update_element_duration_command";
import { UpdateElementStartTimeCommand } from "../commands/update_element_start_time_command";
import { UpdateElementTrimCommand } from "../commands/update_element_trim_command";
import { UpdateElementsCommand } from "../commands/update_elements_command";
import type { ClauseGroupRecord, TextElement, TimelineElement, TimelineTrack, TrackType } from "../model";
import { Notifier } from "../notifier";
import { snapToFrame } from "../time/time_format";
import { timelineEnd } from "./track_rules";

const TIMING_KEYS: ReadonlySet<string> = new Set(["startTime", "duration", "trimStart", "trimEnd"]);

/** True when the cue differs from its earlier version in timing alone. */
function onlyRetimed(a: TextElement, b: TextElement): boolean {
  for (const key of new Set([...Object.keys(a), ...Object.keys(b)])) {
    if (!TIMING_KEYS.has(key) && a[key as keyof TextElement] !== b[key as keyof TextElement]) return false;
  }
  return true;
}

/**
 * The cues of `next` that are new versions of cues of `current` (matched by
 * id) differing only in timing; null when the set of cues or anything beyond
 * timing changed. A list in the same order is compared place by place.
 */
function retimedCues(current: readonly TextElement[], next: readonly TextElement[]): TextElement[] | null {
  if (current.length !== next.length) return null;
  const changed: TextElement[] = [];
  let i = 0;
  for (; i < next.length && current[i].id === next[i].id; i++) {
    const a = current[i];
    const b = next[i];
    if (a === b) continue;
    if (!onlyRetimed(a, b)) return null;
    changed.push(b);
  }
  // Same ids in the same places as the manager's own list, which holds each id once.
  if (i === next.length) return changed;
  const byId = new Map(current.map((c) => [c.id, c]));
  if (byId.size !== current.length) return null;
  changed.length = 0;
  for (const b of next) {
    const a = byId.get(b.id);
    if (a === undefined) return null;
    byId.delete(b.id);
    if (a === b) continue;
    if (!onlyRetimed(a, b)) return null;
    changed.push(b);
  }
  return changed;
}

/**
 * True when `next` holds the same tracks as `current` with nothing changed
 * but the elements of text tracks: their cues live in the subtitle manager,
 * so the project's own list need not change.
 */
function onlyCuesChanged(current: readonly TimelineTrack[], next: readonly TimelineTrack[]): boolean {
  if (current.length !== next.length) return false;
  return next.every((b, i) => {
    const a = current[i];
    if (a === b) return true;
    if (a.id !== b.id || a.type !== "text" || b.type !== "text") return false;
    const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
    keys.delete("elements");
    return [...keys].every((k) => a[k as keyof TimelineTrack] === b[k as keyof TimelineTrack]);
  });
}

export interface ElementRef {
  trackId: string;
  elementId: string;
}

/** The timeline's editing operations as commands, and its projected tracks. */
export class TimelineManager extends Notifier {
  private cache: { tracks: TimelineTrack[]; version: number; result: TimelineTrack[] } | null = null;

  constructor(
    private readonly editor: EditorContext,
    private readonly commands: CommandManager,
  ) {
    super();
  }

  private run<C extends Command>(command: C, pushHistory = true): C {
    if (pushHistory) return this.commands.execute({ command });
    command.execute();
    return command;
  }

  getTracks(): TimelineTrack[] {
    const tracks = this.editor.project.getTracks();
    const version = this.editor.subtitle.getVersion();
    if (this.cache && this.cache.tracks === tracks && this.cache.version === version) return this.cache.result;
    const result = this.editor.subtitle.projectToTracks(tracks);
    this.cache = { tracks, version, result };
    return result;
  }

  getTrackById({ trackId }: { trackId: string }): TimelineTrack | undefined {
    return this.getTracks().find((t) => t.id === trackId);
  }

  getElementsWithTracks({
    elements,
  }: {
    elements: ElementRef[];
  }): { track: TimelineTrack; element: TimelineElement }[] {
    const tracks = this.getTracks();
    const out: { track: TimelineTrack; element: TimelineElement }[] = [];
    for (const ref of elements) {
      const track = tracks.find((t) => t.id === ref.trackId);
      const element = track?.elements.find((e) => e.id === ref.elementId);
      if (track && element) out.push({ track, element });
    }
    return out;
  }

  getTotalDuration(): number {
    return timelineEnd(this.getTracks());
  }

  /**
   * Stores a track list, handing the text tracks' cues to the subtitle
   * manager. A change of cues alone leaves the project's list as it is.
   */
  updateTracks(tracks: TimelineTrack[]): void {
    const subtitles = this.editor.subtitle;
    const before = this.getTracks();
    const shown = new Map(before.map((t) => [t.id, t.elements]));
    subtitles.transaction(() => {
      const textIds = new Set<string>();
      for (const track of tracks) {
        if (track.type !== "text") continue;
        textIds.add(track.id);
        const cues = track.elements as TextElement[];
        const indexed = subtitles.hasTrack(track.id);
        // The cues as the timeline shows them now: nothing to hand over.
        if (indexed && shown.get(track.id) === cues) continue;
        // A move or trim swaps the cues it changed; anything else re-indexes the whole track.
        const live = indexed
          ? ((shown.get(track.id) as TextElement[] | undefined) ?? subtitles.getCuesForTrack(track.id))
          : null;
        const retimed = live ? retimedCues(live, cues) : null;
        if (retimed === null) subtitles.replaceTrackCues({ trackId: track.id, cues });
        else if (retimed.length > 0) subtitles.retimeCues({ trackId: track.id, cues: retimed });
      }
      for (const id of subtitles.getTrackIds()) if (!textIds.has(id)) subtitles.removeTrack({ trackId: id });
    });
    if (!onlyCuesChanged(before, tracks)) this.editor.project.updateTracks(tracks);
    this.notify();
  }

  notifySubtitleProjectionChanged(): void {
    this.cache = null;
    this.notify();
  }

  addTrack({ type, index }: { type: TrackType; index?: number }): string {
    return this.run(new AddTrackCommand(this.editor, type, index)).trackId;
  }

  removeTrack({ trackId }: { trackId: string }): void {
    this.run(new RemoveTrackCommand(this.editor, trackId));
  }

  toggleTrackMute({ trackId }: { trackId: string }): void {
    this.run(new ToggleTrackMuteCommand(this.editor, trackId));
  }

  toggleTrackVisibility({ trackId }: { trackId: string }): void {
    this.run(new ToggleTrackVisibilityCommand(this.editor, trackId));
  }

  insertElement({
    element,
    placement,
  }: {
    element: Partial<TimelineElement> & { type: string };
    placement: Placement;
  }): void {
    this.run(new InsertElementCommand(this.editor, element, placement));
  }

  updateElementTrim(args: {
    elementId: string;
    trimStart: number;
    trimEnd: number;
    startTime?: number;
    duration?: number;
    pushHistory?: boolean;
  }): void {
    this.run(new UpdateElementTrimCommand(this.editor, args), args.pushHistory ?? true);
  }

  updateElementDuration(args: { trackId: string; elementId: string; duration: number; pushHistory?: boolean }): void {
    this.run(
      new UpdateElementDurationCommand(this.editor, args.trackId, args.elementId, args.duration),
      args.pushHistory ?? true,
    );
  }

  updateElementStartTime({ elements, startTime }: { elements: ElementRef[]; startTime: number }): void {
    this.run(new UpdateElementStartTimeCommand(this.editor, elements, startTime));
  }

  moveElement(args: {
    sourceTrackId: string;
    targetTrackId: string;
    elementId: string;
    newStartTime: number;
    createTrack?: { type: TrackType; index?: number };
  }): void {
    this.run(new MoveElementCommand(this.editor, args));
  }

  toggleElementsMuted({ elements }: { elements: ElementRef[] }): void {
    this.run(new ToggleElementsMutedCommand(this.editor, elements));
  }

  updateElements({
    updates,
    pushHistory = true,
  }: {
    updates: { trackId: string; elementId: string; updates: Partial<TimelineElement> }[];
    pushHistory?: boolean;
  }): void {
    const commands = updates.map(
      (u) => new UpdateElementsCommand(this.editor, u.trackId, u.elementId, u.updates, pushHistory),
    );
    if (commands.length === 0) return;
    this.run(commands.length === 1 ? commands[0] : new BatchCommand(commands), pushHistory);
  }

  replaceTextTrackElements(args: {
    trackId: string;
    elements: TextElement[];
    pushHistory?: boolean;
    reconcileSourceTrackId?: string;
  }): void {
    this.replaceMultipleTextTrackElements({
      replacements: [{ trackId: args.trackId, elements: args.elements }],
      pushHistory: args.pushHistory,
      reconcileSourceTrackId: args.reconcileSourceTrackId,
    });
  }

  replaceMultipleTextTrackElements({
    replacements,
    pushHistory = true,
    reconcileSourceTrackId,
  }: {
    replacements: { trackId: string; elements: TextElement[] }[];
    pushHistory?: boolean;
    reconcileSourceTrackId?: string;
  }): void {
    const commands: Command[] = replacements.map(
      (r) => new ReplaceTextTrackElementsCommand(this.editor, r.trackId, r.elements),
    );
    if (reconcileSourceTrackId) commands.push(new ReconcileClauseGroupsCommand(this.editor, reconcileSourceTrackId));
    if (commands.length === 0) return;
    this.run(commands.length === 1 ? commands[0] : new BatchCommand(commands), pushHistory);
  }

  commitGroupText(args: {
    recordsByMedia: { mediaId: string; records: ClauseGroupRecord[] }[];
    replacements: { trackId: string; elements: TextElement[] }[];
    preCommitRestore?: { cueId: string; content: string };
    pushHistory?: boolean;
  }): void {
    const replacements: GroupTextReplacement[] = args.replacements.map((r) => ({
      trackId: r.trackId,
      cues: r.elements,
    }));
    this.run(
      new CommitGroupTextCommand(this.editor, args.recordsByMedia, replacements, args.preCommitRestore),
      args.pushHistory ?? true,
    );
  }

  // A project without a known rate snaps on a 30 fps grid: round(t × 0) / 0 would store NaN.
  private fps(): number {
    const fps = this.editor.project.getActiveOrNull()?.settings.fps ?? 0;
    return fps > 0 ? fps : 30;
  }

  isBookmarked({ time }: { time: number }): boolean {
    const snapped = snapToFrame(time, this.fps());
    return this.editor.project.getBookmarks().some((b) => Math.abs(b - snapped) < 0.001);
  }

  toggleBookmark({ time }: { time: number }): void {
    const snapped = snapToFrame(time, this.fps());
    const bookmarks = this.editor.project.getBookmarks();
    const next = this.isBookmarked({ time })
      ? bookmarks.filter((b) => b !== snapped)
      : [...bookmarks, snapped].sort((a, b) => a - b);
    this.editor.project.updateBookmarks(next);
  }
}
