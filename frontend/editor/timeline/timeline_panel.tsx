// The editing timeline: zoom bar, track labels, and the scrolled track area
// with its sticky ruler, bookmark row and playhead over the track rows.
import { useId, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { toast } from "sonner";
import { useStore } from "zustand";
import type { TimelineTrack } from "../../editor_core/model";
import { timelineEnd } from "../../editor_core/timeline/track_rules";
import { actionByName, displayKey } from "../actions";
import { useActiveProject, useEditorPage, useTracks } from "../page/editor_context";
import { usePanelReady } from "../page/panel_readiness";
import { displayModeStore } from "../preview/display_mode";
import { useSubtitleDisplay } from "../presentation";
import { snappingStore, useSnapping } from "../state";
import type { BlockCallbacks, BlockView } from "./element_block";
import { carriesAudio, mediaOf } from "./element_sound";
import { DEFAULT_FPS, HEADER_HEIGHT, LABEL_COLUMN_WIDTH, totalTracksHeight, trackTops } from "./geometry";
import { createGestureStore, showGesture } from "./gesture_view";
import type { TimelineInteraction } from "./interaction_context";
import { LabelColumn } from "./label_column";
import { SnapIndicator } from "./snap_indicator";
import { TimelineHeader } from "./timeline_header";
import { TimelineScrollContext } from "./timeline_scroll_context";
import { TrackRow, type RowCallbacks } from "./track_row";
import { TrackScrollbars } from "./track_scrollbars";
import { useClickToSeek } from "./use_click_to_seek";
import { useDragAutoScroll } from "./use_drag_auto_scroll";
import { useElementDrag } from "./use_element_drag";
import { useElementResize } from "./use_element_resize";
import { useMarqueeSelection } from "./use_marquee_selection";
import { usePlayheadScrub } from "./use_playhead_scrub";
import { useTimelineFileDrop, type FileDropDeps } from "./use_timeline_file_drop";
import { useTimelineView } from "./use_timeline_view";
import { ZoomBar } from "./zoom_bar";

const MUTE_ACTION = "toggle-elements-muted-selected";
const toggleSnapping = () => snappingStore.getState().toggleSnapping();

function useTranslationTrackIds(): ReadonlySet<string> {
  const { services, projectId } = useEditorPage();
  const trackMap = useStore(services.subtitleStores.jobs, (s) => s.subtitleTrackMap);
  return useMemo(
    () =>
      new Set(
        Object.values(trackMap).flatMap((m) =>
          m.projectId === projectId && m.translationTrackId ? [m.translationTrackId] : [],
        ),
      ),
    [trackMap, projectId],
  );
}

export function TimelinePanel() {
  const { core, app, projectId, artifacts, emit, readiness } = useEditorPage();
  usePanelReady(readiness, "Timeline", true);
  const project = useActiveProject(core);
  const tracks = useTracks(core);
  const assets = useSyncExternalStore(
    (l) => app.media.subscribe(l),
    () => app.media.getAssets(),
  );
  const playbackMuted = useSyncExternalStore(
    (l) => core.playback.subscribe(l),
    () => core.playback.muted,
  );
  const bookmarked = useSyncExternalStore(
    (l) => {
      const a = core.playback.subscribe(l);
      const b = core.project.subscribe(l);
      return () => {
        a();
        b();
      };
    },
    () => core.timeline.isBookmarked({ time: core.playback.currentTime }),
  );
  const displayMode = useStore(displayModeStore, (s) => s.mode);
  const translationTrackIds = useTranslationTrackIds();
  const strip = useSubtitleDisplay((s) => s.stripTrailingClausePunctuation);
  const snappingEnabled = useSnapping((s) => s.snappingEnabled);

  const containerRef = useRef<HTMLDivElement | null>(null);
  const tracksScrollRef = useRef<HTMLDivElement | null>(null);
  const labelsScrollRef = useRef<HTMLDivElement | null>(null);
  const contentRef = useRef<HTMLDivElement | null>(null);
  const rowsRef = useRef<HTMLDivElement | null>(null);
  const scrollRefs = useMemo(() => [tracksScrollRef], []);
  const tracksId = useId();

  const fps = project?.settings.fps && project.settings.fps > 0 ? project.settings.fps : DEFAULT_FPS;
  const duration = useMemo(() => timelineEnd(tracks), [tracks]);
  const { view, minZoom, port, zoomLevel, setZoomLevel, saveScrollPosition, timeWindow, width, drawnDuration } =
    useTimelineView({ core, duration, containerRef, tracksScrollRef, labelsScrollRef });
  const tracksHeight = totalTracksHeight(tracks);
  const tops = useMemo(() => trackTops(tracks), [tracks]);

  const [gesture] = useState(createGestureStore);
  const autoScroll = useDragAutoScroll({ viewRef: tracksScrollRef, scrollRefs });
  const assetsRef = useRef(assets);
  assetsRef.current = assets;
  const ix: TimelineInteraction = {
    core,
    zoomLevel,
    fps,
    rowsRef,
    tracksScrollRef,
    snappingEnabled,
    setSnapPoint: (snapPoint) => showGesture(gesture, { snapPoint }),
    showLive: (live) => showGesture(gesture, { live }),
    carriesAudio: (element) => carriesAudio(element, mediaOf(element, assetsRef.current)),
    onAutoScroll: autoScroll,
  };
  const { dragState, dropTarget, onElementMouseDown } = useElementDrag(ix);
  const { onResizeMouseDown } = useElementResize(ix);
  const { marquee, onEmptyMouseDown, isMarqueeBusy } = useMarqueeSelection(ix);
  const { onSeekMouseDown, onSeekClick } = useClickToSeek(ix, { isMarqueeBusy, saveView: saveScrollPosition });
  const { scrubTime, onScrubMouseDown } = usePlayheadScrub({
    port,
    contentRef,
    zoomLevel,
    fps,
    duration,
    drawnDuration,
    onScrubMove: autoScroll.update,
    onScrubEnd: () => {
      autoScroll.stop();
      saveScrollPosition();
    },
  });

  const fileDropDeps = useMemo<FileDropDeps>(
    () => ({
      core,
      listenDragDrop: (handler) => app.listenDragDrop(handler),
      fileFromPath: (path) => app.fileFromPath(path),
      importMediaFiles: (files) => app.importMediaFiles(files),
      addMediaAsset: (asset) => app.media.addMediaAsset(projectId, asset),
      ensureWaveform: (asset) =>
        artifacts.ensureSubtitleMediaArtifacts({
          projectId,
          mediaAsset: asset,
          bucketMs: core.project.getActiveOrNull()?.settings.waveformBucketMs,
        }),
      toastError: (title) => void toast.error(title),
    }),
    [core, app, projectId, artifacts],
  );
  useTimelineFileDrop({ containerRef, rowsRef, zoomLevel, deps: fileDropDeps });

  const callbacks = useMemo<RowCallbacks & BlockCallbacks>(
    () => ({
      onMouseDown: onElementMouseDown,
      onResizeMouseDown,
      onToggleMuted: () => emit(MUTE_ACTION),
      onTrackMenu: (track: TimelineTrack, item: string) => {
        if (item === "Delete track") core.timeline.removeTrack({ trackId: track.id });
        else if (track.type === "text") core.timeline.toggleTrackVisibility({ trackId: track.id });
        else core.timeline.toggleTrackMute({ trackId: track.id });
      },
    }),
    [onElementMouseDown, onResizeMouseDown, emit, core],
  );
  const muteKey = actionByName(MUTE_ACTION)?.shortcuts[0];
  const blockView = useMemo<BlockView>(
    () => ({
      projectId,
      selection: core.selection,
      textOptions: { stripTrailingClausePunctuation: strip },
      sources: { waveforms: app.waveforms, artifacts },
      muteShortcut: muteKey ? displayKey(muteKey, navigator.platform.startsWith("Mac")) : undefined,
      gesture,
    }),
    [projectId, core, strip, app, artifacts, muteKey, gesture],
  );

  // Stable, so the zoom bar and the label column skip the renders a scroll causes.
  const labelActions = useMemo(
    () => ({
      toggleBookmark: () => emit("toggle-bookmark"),
      toggleMute: (t: TimelineTrack) => core.timeline.toggleTrackMute({ trackId: t.id }),
      toggleVisibility: (t: TimelineTrack) => core.timeline.toggleTrackVisibility({ trackId: t.id }),
      clearSelection: () => core.selection.clearSelection(),
    }),
    [core, emit],
  );

  const bodyHeight = Math.max(0, view.viewHeight - HEADER_HEIGHT);
  const insertionTop =
    dropTarget?.isNewTrack && dragState.isDragging
      ? HEADER_HEIGHT +
        (dropTarget.trackIndex < tracks.length ? tops[dropTarget.trackIndex] : tracksHeight + 4) -
        view.scrollTop
      : null;

  return (
    <TimelineScrollContext.Provider value={tracksScrollRef}>
      <div ref={containerRef} data-timeline data-zoom={zoomLevel} className="flex h-full min-h-0 flex-col">
        <ZoomBar
          zoomLevel={zoomLevel}
          minZoom={minZoom}
          setZoomLevel={setZoomLevel}
          snappingEnabled={snappingEnabled}
          onToggleSnapping={toggleSnapping}
          bookmarked={bookmarked}
          onToggleBookmark={labelActions.toggleBookmark}
        />
        <div className="relative flex min-h-0 flex-1">
          <LabelColumn
            tracks={tracks}
            scrollRef={labelsScrollRef}
            height={bodyHeight}
            playbackMuted={playbackMuted}
            displayMode={displayMode}
            translationTrackIds={translationTrackIds}
            onToggleMute={labelActions.toggleMute}
            onToggleVisibility={labelActions.toggleVisibility}
            onClick={labelActions.clearSelection}
          />
          <div
            ref={tracksScrollRef}
            id={tracksId}
            className="relative min-w-0 flex-1 overflow-hidden"
            data-timeline-tracks
            tabIndex={-1}
          >
            <div ref={contentRef} className="relative" style={{ width, minHeight: "100%" }}>
              <TimelineHeader
                playback={core.playback}
                port={port}
                bookmarks={project?.bookmarks ?? []}
                zoomLevel={zoomLevel}
                fps={fps}
                duration={duration}
                drawnDuration={drawnDuration}
                view={view}
                fallbackHeight={400}
                scrubTime={scrubTime}
                scrollRefs={scrollRefs}
                onScrubMouseDown={onScrubMouseDown}
              />
              <div
                ref={rowsRef}
                className="relative"
                data-timeline-rows
                style={{ height: Math.max(tracksHeight, bodyHeight) }}
                onMouseDown={(e) => {
                  onEmptyMouseDown(e);
                  onSeekMouseDown(e);
                }}
                onClick={onSeekClick}
              >
                {tracks.map((track, i) => (
                  <TrackRow
                    key={track.id}
                    track={track}
                    top={tops[i]}
                    zoomLevel={zoomLevel}
                    window={timeWindow}
                    assets={assets}
                    callbacks={callbacks}
                    view={blockView}
                  />
                ))}
                {marquee ? (
                  <div
                    data-marquee
                    className="border-primary bg-primary/10 pointer-events-none absolute z-10 border"
                    style={{
                      left: marquee.left,
                      top: marquee.top,
                      width: marquee.right - marquee.left,
                      height: marquee.bottom - marquee.top,
                    }}
                  />
                ) : null}
              </div>
            </div>
          </div>
          <TrackScrollbars scrollRef={tracksScrollRef} controls={tracksId} />
          <SnapIndicator
            gesture={gesture}
            snappingEnabled={snappingEnabled}
            zoomLevel={zoomLevel}
            scrollLeft={view.scrollLeft}
            height={Math.max(0, view.viewHeight - 8)}
          />
          {insertionTop !== null ? (
            <div
              data-insertion-line
              className="bg-primary pointer-events-none absolute right-0 z-40 h-0.5"
              style={{ left: LABEL_COLUMN_WIDTH, top: insertionTop }}
            />
          ) : null}
        </div>
      </div>
    </TimelineScrollContext.Provider>
  );
}
