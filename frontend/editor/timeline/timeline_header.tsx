// The sticky top of a timeline's scrolled area: the ruler, the bookmark row
// and the playhead. The editing and the dub mix timelines share it.
import type { RefObject } from "react";
import type { PlaybackManager } from "../../editor_core/playback/playback_manager";
import { BookmarkRow } from "./bookmark_row";
import { HEADER_HEIGHT } from "./geometry";
import { Playhead } from "./playhead";
import { TimelineRuler } from "./timeline_ruler";
import type { TimelineViewPort } from "./view_port";

export function TimelineHeader(props: {
  playback: PlaybackManager;
  port: TimelineViewPort;
  bookmarks: readonly number[];
  zoomLevel: number;
  fps: number;
  duration: number;
  drawnDuration: number;
  view: { scrollLeft: number; viewWidth: number; viewHeight: number };
  /** The playhead's height while the view is not measured yet. */
  fallbackHeight: number;
  scrubTime: number | null;
  scrollRefs: RefObject<HTMLElement | null>[];
  onScrubMouseDown(event: React.MouseEvent): void;
}) {
  const { port, zoomLevel, fps, duration, view, onScrubMouseDown } = props;
  return (
    <div className="bg-card sticky top-0 z-20" style={{ height: HEADER_HEIGHT }}>
      <TimelineRuler
        zoomLevel={zoomLevel}
        fps={fps}
        drawnDuration={props.drawnDuration}
        scrollLeft={view.scrollLeft}
        viewWidth={view.viewWidth}
        onMouseDown={onScrubMouseDown}
      />
      <BookmarkRow
        bookmarks={props.bookmarks}
        zoomLevel={zoomLevel}
        fps={fps}
        duration={duration}
        seek={port.seek}
        onMouseDown={onScrubMouseDown}
      />
      <Playhead
        playback={props.playback}
        zoomLevel={zoomLevel}
        fps={fps}
        duration={duration}
        height={(view.viewHeight > 0 ? view.viewHeight : props.fallbackHeight) - 4}
        scrubTime={props.scrubTime}
        scrollRefs={props.scrollRefs}
        onMouseDown={onScrubMouseDown}
        seek={port.seek}
      />
    </div>
  );
}
