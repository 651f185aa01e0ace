// A labelled slider of a take, in the take's colour: moves apply live, the release commits.
import { Slider } from "radix-ui";
import type { ReactNode } from "react";

export function TakeSliderControl({
  label,
  color,
  min,
  max,
  step,
  mark,
  value,
  disabled,
  onMove,
  onCommit,
  trailing,
}: {
  label: string;
  color: string;
  min: number;
  max: number;
  step: number;
  mark?: number;
  value: number;
  disabled?: boolean;
  onMove(value: number): void;
  onCommit(value: number): void;
  trailing?: ReactNode;
}) {
  return (
    <div className={`flex items-center gap-2 ${disabled ? "opacity-50" : ""}`}>
      <Slider.Root
        className="relative flex h-5 flex-1 touch-none items-center select-none"
        min={min}
        max={max}
        step={step}
        value={[value]}
        disabled={disabled}
        onValueChange={([v]) => onMove(v)}
        onValueCommit={([v]) => onCommit(v)}
        aria-label={label}
        data-take-slider={label}
      >
        <Slider.Track className="bg-muted relative h-1 flex-1 rounded-full">
          <Slider.Range className="absolute h-full rounded-full" style={{ backgroundColor: color }} />
          {mark !== undefined && (
            <span
              aria-hidden
              className="bg-foreground/40 absolute top-1/2 h-2.5 w-px -translate-y-1/2"
              style={{ left: `${((mark - min) / (max - min)) * 100}%` }}
            />
          )}
        </Slider.Track>
        <Slider.Thumb
          aria-label={label}
          className="bg-background block size-3.5 rounded-full border-2 outline-none focus-visible:ring-2"
          style={{ borderColor: color }}
        />
      </Slider.Root>
      {trailing}
    </div>
  );
}
