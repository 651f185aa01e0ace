// Where the dub mix timeline draws things: one lane per speaker with takes,
// each take a block from its start, at least 8 px wide, and an overflow marker
// right after an overflowing block, and the block's bars as one path.
import { timeToX } from "../../../timeline";
import type { DubSpeakerView, DubTakeView } from "../../state";

export const LANE_HEIGHT = 34;
export const BLOCK_INSET = 5;
export const MIN_BLOCK_PX = 8;
export const MIN_OVERFLOW_PX = 4;
export const BAR_HEIGHT = 20;

export interface MixLane {
  speaker: DubSpeakerView;
  takes: DubTakeView[];
}

/** The speakers that have at least one take, in speaker order, each with its takes. */
export function mixLanes(speakers: readonly DubSpeakerView[], takes: readonly DubTakeView[]): MixLane[] {
  return speakers
    .map((speaker) => ({ speaker, takes: takes.filter((t) => t.speakerId === speaker.speakerId) }))
    .filter((lane) => lane.takes.length > 0);
}

export function blockBox(take: Pick<DubTakeView, "start" | "slotSec">, zoom: number): { left: number; width: number } {
  return { left: timeToX(take.start, zoom), width: Math.max(MIN_BLOCK_PX, timeToX(take.slotSec, zoom)) };
}

/** The striped marker after an overflowing take, as long as the audio runs past its slot. */
export function overflowBox(
  take: Pick<DubTakeView, "start" | "slotSec" | "effAudioSec" | "overflow">,
  zoom: number,
): { left: number; width: number } | null {
  if (!take.overflow) return null;
  const block = blockBox(take, zoom);
  return {
    left: block.left + block.width,
    width: Math.max(MIN_OVERFLOW_PX, timeToX(take.effAudioSec - take.slotSec, zoom)),
  };
}

/**
 * A take's bars as one SVG path in a box `wave.length` wide and `height` high:
 * bar i is 0.8 wide from x = i + 0.1, at least 1 high, centred. One path per
 * block keeps a view of many blocks to a few nodes.
 */
export function wavePath(wave: readonly number[], height: number): string {
  return wave
    .map((v, i) => {
      const h = Math.max(1, v * height);
      return `M${round(i + 0.1)} ${round((height - h) / 2)}h0.8v${round(h)}h-0.8z`;
    })
    .join("");
}

const round = (v: number) => Math.round(v * 100) / 100;
