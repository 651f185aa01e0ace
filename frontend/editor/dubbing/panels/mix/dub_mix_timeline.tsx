// The Dub mix timeline (dubbing mode's bottom area): the zoom bar, a lane per
// speaker with takes, and the take blocks under the ruler and playhead. Only
// the ruler, the playhead and the blocks move the playhead; blocks outside the
// view, or all of them before the view is measured, are not rendered.
import { VolumeX } from "lucide-react";
import { useCallback, useId, useMemo, useRef } from "react";
import { useActiveProject, useEditorPage } from "../../../page/editor_context";
import { usePanelReady } from "../../../page/panel_readiness";
import {
  DEFAULT_FPS,
  HEADER_HEIGHT,
  TimelineHeader,
  TrackScrollbars,
  usePlayheadScrub,
  useTimelineView,
  ZoomBar,
} from "../../../timeline";
import { useDubbingStateContext } from "../../state";
import { Badge, SpeakerAvatar } from "../badge";
import { selectAndSeek } from "../takes/select_take";
import { LANE_HEIGHT, mixLanes } from "./mix_geometry";
import { MixBlock } from "./mix_block";

const LABEL_WIDTH = 132;

export function DubMixTimeline() {
  const state = useDubbingStateContext();
  const { core, readiness } = useEditorPage();
  usePanelReady(readiness, "Dub mix timeline", true);
  const project = useActiveProject(core);
  const containerRef = useRef<HTMLDivElement | null>(null);
  const tracksScrollRef = useRef<HTMLDivElement | null>(null);
  const labelsScrollRef = useRef<HTMLDivElement | null>(null);
  const contentRef = useRef<HTMLDivElement | null>(null);
  const scrollRefs = useMemo(() => [tracksScrollRef], []);
  const tracksId = useId();

  const fps = project?.settings.fps && project.settings.fps > 0 ? project.settings.fps : DEFAULT_FPS;
  const duration = state.duration;
  const { view, minZoom, port, zoomLevel, setZoomLevel, saveScrollPosition, timeWindow, width, drawnDuration } =
    useTimelineView({ core, duration, containerRef, tracksScrollRef, labelsScrollRef });
  const { scrubTime, onScrubMouseDown } = usePlayheadScrub({
    port,
    contentRef,
    zoomLevel,
    fps,
    duration,
    drawnDuration,
    onScrubEnd: saveScrollPosition,
  });

  const lanes = useMemo(() => mixLanes(state.speakers, state.takes), [state.speakers, state.takes]);
  const overflows = state.takes.filter((t) => t.overflow).length;
  const stateRef = useRef(state);
  stateRef.current = state;
  const onSelect = useCallback((takeId: string) => selectAndSeek(stateRef.current, core, takeId), [core]);
  // Until the tracks are measured there is no window: no blocks rather than all of them.
  const inView = (start: number, end: number) =>
    !!timeWindow && end >= timeWindow.startTime && start <= timeWindow.endTime;
  const bodyHeight = Math.max(0, view.viewHeight - HEADER_HEIGHT);

  const left = (
    <span className="flex items-center gap-2 text-xs" data-mix-summary="">
      <span className="font-medium">Dub mix · {lanes.length} speakers</span>
      {overflows > 0 && <Badge tone="warn">{overflows} overflows</Badge>}
    </span>
  );

  return (
    <section
      aria-label="Dub mix timeline"
      ref={containerRef}
      data-dub-mix=""
      data-zoom={zoomLevel}
      className="flex h-full min-h-0 flex-col"
    >
      <ZoomBar
        zoomLevel={zoomLevel}
        minZoom={minZoom}
        setZoomLevel={setZoomLevel}
        leftSlot={left}
        showSnapping={false}
      />
      <div className="relative flex min-h-0 flex-1">
        <div className="flex shrink-0 flex-col border-r" style={{ width: LABEL_WIDTH }}>
          <div style={{ height: HEADER_HEIGHT }} />
          <div ref={labelsScrollRef} className="overflow-hidden" style={{ height: bodyHeight }}>
            {lanes.map(({ speaker }) => (
              <div
                key={speaker.speakerId ?? "none"}
                className="flex items-center gap-1.5 px-2"
                style={{ height: LANE_HEIGHT }}
                data-mix-lane-label={speaker.speakerId ?? ""}
              >
                <SpeakerAvatar initials={speaker.initials} color={speaker.color} size={20} halo={false} />
                <span className="min-w-0 flex-1 truncate text-xs">{speaker.label}</span>
                <button
                  type="button"
                  title="Mute lane"
                  aria-label="Mute lane"
                  className="hover:bg-accent rounded p-0.5"
                >
                  <VolumeX className="size-3" />
                </button>
              </div>
            ))}
          </div>
        </div>
        <div
          ref={tracksScrollRef}
          id={tracksId}
          className="relative min-w-0 flex-1 overflow-hidden"
          data-mix-tracks=""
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
              fallbackHeight={200}
              scrubTime={scrubTime}
              scrollRefs={scrollRefs}
              onScrubMouseDown={onScrubMouseDown}
            />
            <div className="relative" style={{ height: Math.max(lanes.length * LANE_HEIGHT, bodyHeight) }}>
              {lanes.map((lane, i) => (
                <div
                  key={lane.speaker.speakerId ?? "none"}
                  className="absolute inset-x-0 border-b"
                  style={{ top: i * LANE_HEIGHT, height: LANE_HEIGHT }}
                  data-mix-lane={lane.speaker.speakerId ?? ""}
                >
                  {lane.takes
                    .filter((t) => inView(t.start, t.end + Math.max(0, t.effAudioSec - t.slotSec)))
                    .map((take) => (
                      <MixBlock
                        key={take.takeId}
                        take={take}
                        zoomLevel={zoomLevel}
                        current={take.takeId === state.currentTakeId}
                        active={take.takeId === state.activeTakeId}
                        onSelect={onSelect}
                      />
                    ))}
                </div>
              ))}
            </div>
          </div>
        </div>
        <TrackScrollbars scrollRef={tracksScrollRef} controls={tracksId} />
      </div>
    </section>
  );
}
