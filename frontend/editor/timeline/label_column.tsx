// The track labels: two rows level with the ruler and the bookmark row, then
// one toggle per track, scrolling vertically with the tracks.
import { Eye, EyeOff, Volume2, VolumeX } from "lucide-react";
import { memo, type RefObject } from "react";
import type { TimelineTrack } from "../../editor_core/model";
import type { DisplayMode } from "../preview/display_mode";
import { BOOKMARK_ROW_HEIGHT, LABEL_COLUMN_WIDTH, RULER_HEIGHT, TRACK_GAP, trackHeight } from "./geometry";
import { isEyeOff, isSpeakerOff } from "./track_toggles";

function LabelColumnInner({
  tracks,
  scrollRef,
  height,
  playbackMuted,
  displayMode,
  translationTrackIds,
  onToggleMute,
  onToggleVisibility,
  onClick,
}: {
  tracks: TimelineTrack[];
  scrollRef: RefObject<HTMLDivElement | null>;
  height: number;
  playbackMuted: boolean;
  displayMode: DisplayMode;
  translationTrackIds: ReadonlySet<string>;
  onToggleMute(track: TimelineTrack): void;
  onToggleVisibility(track: TimelineTrack): void;
  onClick(): void;
}) {
  return (
    <div className="flex shrink-0 flex-col border-r" style={{ width: LABEL_COLUMN_WIDTH }} onClick={onClick}>
      <div style={{ height: RULER_HEIGHT + BOOKMARK_ROW_HEIGHT }} />
      <div ref={scrollRef} className="overflow-hidden" style={{ height }} data-track-labels>
        {tracks.map((track) => {
          const text = track.type === "text";
          const off = text ? isEyeOff(track, displayMode, translationTrackIds) : isSpeakerOff(track, playbackMuted);
          const label = text
            ? `${off ? "Show" : "Hide"} ${track.name}`
            : `${track.muted ? "Unmute" : "Mute"} ${track.name}`;
          const Icon = text ? (off ? EyeOff : Eye) : off ? VolumeX : Volume2;
          return (
            <div
              key={track.id}
              className="flex items-center justify-center"
              style={{ height: trackHeight(track.type), marginBottom: TRACK_GAP }}
            >
              <button
                type="button"
                aria-label={label}
                aria-pressed={!off}
                data-toggle={text ? "eye" : "speaker"}
                data-off={off || undefined}
                className={`rounded p-1 ${off ? "text-destructive" : ""}`}
                onClick={(e) => {
                  e.stopPropagation();
                  if (text) onToggleVisibility(track);
                  else onToggleMute(track);
                }}
              >
                <Icon className="size-4" />
              </button>
            </div>
          );
        })}
      </div>
    </div>
  );
}

export const LabelColumn = memo(LabelColumnInner);
