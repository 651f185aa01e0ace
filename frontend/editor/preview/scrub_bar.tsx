// The playback progress slider: dragging pauses and seeks frame by frame,
// releasing writes the playhead and resumes what was playing.
import { Slider } from "radix-ui";
import { useCallback, useEffect, useRef, useSyncExternalStore } from "react";
import type { EditorCore } from "../../editor_core/editor_core";
import { snapToFrameClamped } from "../../editor_core/time/time_format";
import { useContainerSize } from "./playback_hooks";

export interface ScrubDeps {
  playback: EditorCore["playback"];
  project: Pick<EditorCore["project"], "getTimelineViewState" | "setTimelineViewState">;
  duration(): number;
  fps(): number;
}

/** The scrub gesture's steps, apart from the slider. */
export class ScrubGesture {
  private wasPlaying: boolean | null = null;

  constructor(private readonly deps: ScrubDeps) {}

  begin(): void {
    if (this.wasPlaying !== null) return;
    const { playback } = this.deps;
    this.wasPlaying = playback.isPlaying();
    playback.setScrubbing({ isScrubbing: true });
    playback.pause();
  }

  change(value: number): void {
    this.begin();
    const duration = this.deps.duration();
    const fps = this.deps.fps() || 1;
    const time = Number.isFinite(value) && duration > 0 ? snapToFrameClamped(value, fps, duration) : 0;
    this.deps.playback.seek({ time });
  }

  commit(value: number | undefined): void {
    const { playback, project } = this.deps;
    const duration = this.deps.duration();
    const resume = this.wasPlaying === true;
    this.wasPlaying = null;
    if (duration <= 0) return playback.setScrubbing({ isScrubbing: false });
    const time = value ?? playback.currentTime;
    playback.seek({ time });
    project.setTimelineViewState({ ...project.getTimelineViewState(), playheadTime: playback.currentTime });
    playback.setScrubbing({ isScrubbing: false });
    if (resume && playback.currentTime < duration) playback.play();
  }

  /** Leaving the page mid-gesture. */
  end(): void {
    if (this.wasPlaying === null) return;
    this.wasPlaying = null;
    this.deps.playback.setScrubbing({ isScrubbing: false });
  }
}

/**
 * The slider's value for a playhead time. While playing it moves in steps of
 * one pixel of the slider's width: a thumb moved by a fraction of a pixel
 * looks the same but still repaints, beside the video, on every clock tick.
 */
export function scrubValue(time: number, duration: number, playing: boolean, widthPx: number): number {
  if (duration <= 0) return 0;
  const value = Math.min(duration, Math.max(0, time));
  if (!playing || widthPx <= 0) return value;
  const step = duration / widthPx;
  return Math.min(duration, Math.floor(value / step) * step);
}

export function ScrubBar({ core, duration, fps }: { core: EditorCore; duration: number; fps: number }) {
  const rootRef = useRef<HTMLSpanElement>(null);
  const { width } = useContainerSize(rootRef);
  const { playback } = core;
  const value = useSyncExternalStore(
    useCallback((onChange: () => void) => playback.subscribeBesideVideo(onChange), [playback]),
    () => scrubValue(playback.currentTime, duration, playback.isPlaying(), width),
  );
  const latest = useRef({ duration, fps });
  useEffect(() => {
    latest.current = { duration, fps };
  });
  const gesture = useRef<ScrubGesture | null>(null);
  gesture.current ??= new ScrubGesture({
    playback: core.playback,
    project: core.project,
    duration: () => latest.current.duration,
    fps: () => latest.current.fps,
  });
  useEffect(() => () => gesture.current?.end(), []);
  const disabled = duration <= 0;
  return (
    <Slider.Root
      ref={rootRef}
      aria-label="Playback progress"
      className="relative flex h-4 w-full touch-none items-center select-none data-[disabled]:opacity-50"
      min={0}
      max={Math.max(duration, 1)}
      step={1 / Math.max(1, fps)}
      value={[value]}
      disabled={disabled}
      onPointerDown={() => !disabled && gesture.current?.begin()}
      onValueChange={([v]) => gesture.current?.change(v)}
      onValueCommit={([v]) => gesture.current?.commit(v)}
    >
      <Slider.Track className="bg-muted relative h-1 grow rounded-full">
        <Slider.Range className="bg-primary absolute h-full rounded-full" />
      </Slider.Track>
      <Slider.Thumb aria-label="Playback progress" className="bg-primary block size-3 rounded-full shadow" />
    </Slider.Root>
  );
}
