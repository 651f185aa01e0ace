// One take in the dub mix timeline: a tinted block in its speaker's lane with
// bars (one SVG path) once ready or dots while generating, outlined when under
// the playhead or active, and a striped marker after it when its audio overflows.
import { memo, useMemo } from "react";
import { activateOnKey } from "../actions";
import { BouncingDots } from "../badge";
import { formatSeconds } from "../format";
import type { DubTakeView } from "../../state";
import { BAR_HEIGHT, BLOCK_INSET, LANE_HEIGHT, blockBox, overflowBox, wavePath } from "./mix_geometry";

function MixBlockInner({
  take,
  zoomLevel,
  current,
  active,
  onSelect,
}: {
  take: DubTakeView;
  zoomLevel: number;
  current: boolean;
  active: boolean;
  onSelect(takeId: string): void;
}) {
  const box = blockBox(take, zoomLevel);
  const overflow = overflowBox(take, zoomLevel);
  const select = () => onSelect(take.takeId);
  const bars = useMemo(() => wavePath(take.wave, BAR_HEIGHT), [take.wave]);
  const outline = current ? `2px solid ${take.color}` : active ? `1px solid ${take.color}` : undefined;
  return (
    <>
      <div
        role="button"
        tabIndex={0}
        title={take.text}
        aria-label={take.text || `Take ${take.index}`}
        data-mix-block={take.takeId}
        data-status={take.status}
        onClick={(e) => {
          e.stopPropagation();
          select();
        }}
        onKeyDown={(e) => activateOnKey(e, select)}
        className={`absolute flex items-center overflow-hidden rounded border px-1 ${take.overflow ? "border-destructive" : ""}`}
        style={{
          left: box.left,
          width: box.width,
          top: BLOCK_INSET,
          height: LANE_HEIGHT - 2 * BLOCK_INSET,
          borderColor: take.overflow ? undefined : `color-mix(in oklch, ${take.color} 45%, var(--card))`,
          backgroundColor: `color-mix(in oklch, ${take.color} 13%, var(--card))`,
          outline,
          outlineOffset: 1,
        }}
      >
        {take.status === "ready" ? (
          <svg
            className="h-5 w-full"
            viewBox={`0 0 ${take.wave.length} ${BAR_HEIGHT}`}
            preserveAspectRatio="none"
            aria-hidden
            data-mix-bars=""
          >
            <path d={bars} fill={take.color} />
          </svg>
        ) : take.status === "generating" ? (
          <BouncingDots color={take.color} />
        ) : null}
      </div>
      {overflow && (
        <div
          title={`Overflows by ${formatSeconds(take.effAudioSec - take.slotSec)}`}
          data-mix-overflow={take.takeId}
          className="border-destructive absolute rounded-r border"
          style={{
            left: overflow.left,
            width: overflow.width,
            top: BLOCK_INSET,
            height: LANE_HEIGHT - 2 * BLOCK_INSET,
            backgroundImage: "repeating-linear-gradient(45deg, var(--destructive) 0 2px, transparent 2px 6px)",
            opacity: 0.6,
          }}
        />
      )}
    </>
  );
}

export const MixBlock = memo(MixBlockInner);
