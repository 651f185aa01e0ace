// What a timeline panel keeps of its view: the scrolled area's size, the zoom
// (from the project's saved view, clamped to the duration), the scroll kept in
// step with the labels, the visible time window and the drawn width.
import { useMemo, useState, type RefObject } from "react";
import type { EditorCore } from "../../editor_core/editor_core";
import { pixelsPerSecond } from "./geometry";
import { useScrollSync } from "./use_scroll_sync";
import { useScrollView } from "./use_scroll_view";
import { useTimelineZoom } from "./use_timeline_zoom";
import { useVisibleTimeWindow } from "./use_visible_time_window";
import { editorViewPort } from "./view_port";
import { contentWidth, minZoomForDuration } from "./zoom";

export function useTimelineView({
  core,
  duration,
  containerRef,
  tracksScrollRef,
  labelsScrollRef,
}: {
  core: EditorCore;
  duration: number;
  containerRef: RefObject<HTMLElement | null>;
  tracksScrollRef: RefObject<HTMLElement | null>;
  labelsScrollRef: RefObject<HTMLElement | null>;
}) {
  const view = useScrollView(tracksScrollRef);
  const viewWidth = view.viewWidth || null;
  const minZoom = minZoomForDuration({ duration, containerWidth: viewWidth });
  const port = useMemo(() => editorViewPort(core), [core]);
  const [saved] = useState(() => core.project.getActiveOrNull()?.timelineViewState);
  const zoom = useTimelineZoom({
    containerRef,
    minZoom,
    initialZoom: saved?.zoomLevel,
    initialScrollLeft: saved?.scrollLeft,
    initialPlayheadTime: saved?.playheadTime,
    tracksScrollRef,
    port,
  });
  useScrollSync({ tracksScrollRef, trackLabelsScrollRef: labelsScrollRef });
  const timeWindow = useVisibleTimeWindow({ tracksScrollRef, zoomLevel: zoom.zoomLevel });
  const width = contentWidth({ duration, containerWidth: viewWidth, zoomLevel: zoom.zoomLevel, minZoom });
  const drawnDuration = Math.max(duration, width / pixelsPerSecond(zoom.zoomLevel));
  return { ...zoom, view, minZoom, port, timeWindow, width, drawnDuration };
}
