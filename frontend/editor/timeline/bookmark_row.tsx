// The bookmark row under the ruler: a marker per bookmark that seeks to it;
// a press on the empty row scrubs like the ruler.
import { memo } from "react";
import { ownsKeys } from "../actions";
import { BOOKMARK_ROW_HEIGHT, frameClamp, timeToX } from "./geometry";

function BookmarkRowInner({
  bookmarks,
  zoomLevel,
  fps,
  duration,
  seek,
  onMouseDown,
}: {
  bookmarks: readonly number[];
  zoomLevel: number;
  fps: number;
  duration: number;
  seek(time: number): void;
  onMouseDown(event: React.MouseEvent): void;
}) {
  const go = (time: number) => seek(frameClamp(time, fps, duration));
  return (
    <div
      className="relative select-none"
      style={{ height: BOOKMARK_ROW_HEIGHT }}
      data-bookmark-row
      onMouseDown={onMouseDown}
    >
      {bookmarks.map((time) => (
        <button
          key={time}
          type="button"
          aria-label={`Seek to bookmark at ${time}s`}
          {...ownsKeys("enter", "space")}
          className="bg-primary absolute top-1 size-2.5 -translate-x-1/2 rotate-45 rounded-[1px]"
          style={{ left: timeToX(time, zoomLevel) }}
          onMouseDown={(e) => e.stopPropagation()}
          onClick={(e) => {
            e.stopPropagation();
            go(time);
          }}
          onKeyDown={(e) => {
            if (e.key !== "Enter" && e.key !== " ") return;
            e.preventDefault();
            go(time);
          }}
        />
      ))}
    </div>
  );
}

export const BookmarkRow = memo(BookmarkRowInner);
