// How a take's audio sits in its slot: lengths, speed, and what to do about an overflow.
import { Check, Clock, Gauge } from "lucide-react";
import { Badge } from "../badge";
import { formatSeconds, formatSpeed } from "../format";
import type { DubbingState, DubTakeView } from "../../state";
import { speedToFit } from "./speed_to_fit";

export function FitLine({ state, take }: { state: DubbingState; take: DubTakeView }) {
  if (take.status !== "ready")
    return (
      <div className="text-muted-foreground flex items-center gap-1 text-[11px]" data-fit-line="">
        slot {formatSeconds(take.slotSec)}
      </div>
    );
  const showSpeed = take.speed !== 1;
  return (
    <div className="text-muted-foreground flex flex-wrap items-center gap-1.5 text-[11px]" data-fit-line="">
      <span className="inline-flex items-center gap-0.5">
        <Clock className="size-3" aria-hidden /> slot {formatSeconds(take.slotSec)}
      </span>
      <span className={take.overflow ? "text-destructive" : ""}>audio {formatSeconds(take.effAudioSec)}</span>
      {showSpeed && <Badge>{formatSpeed(take.speed)}</Badge>}
      {take.overflow && (
        <button
          type="button"
          title="Time-stretch audio to fit slot"
          onClick={(e) => {
            e.stopPropagation();
            void speedToFit.perform(state, take);
          }}
          className="bg-destructive/15 text-destructive inline-flex items-center gap-0.5 rounded px-1.5 py-0.5 font-medium"
        >
          <Gauge className="size-3" aria-hidden /> Speed to fit {formatSpeed(take.speedToFit)}
        </button>
      )}
      {take.slack && <Badge tone="muted">−{formatSeconds(take.slotSec - take.effAudioSec)} slack</Badge>}
      {!showSpeed && !take.overflow && !take.slack && (
        <Badge tone="ok">
          <Check className="size-3" aria-hidden /> Fits
        </Badge>
      )}
    </div>
  );
}
