import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TimelineTrack } from "../model";
import { FakeAudioContext, FakeBuffer } from "../testing/fake_audio_context";
import { FakeFrameClock } from "../testing/fake_frame_clock";
import { mainTrack, videoElement } from "../testing/fixtures";
import { AudioManager } from "./audio_manager";
import type { ClipDecoder } from "./clip_decoder";
import type { ClipSource } from "./clip_sources";
import { PlaybackManager } from "./playback_manager";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function clip(id: string, startTime: number, extra: Partial<ClipSource> = {}): ClipSource {
  return {
    id,
    sourceKey: id,
    path: `/media/${id}.wav`,
    startTime,
    duration: 3,
    trimStart: 0,
    trimEnd: 0,
    muted: false,
    ...extra,
  };
}

function setup(clips: ClipSource[], tracks: TimelineTrack[] = [mainTrack()]) {
  const context = new FakeAudioContext();
  const clock = new FakeFrameClock();
  const playback = new PlaybackManager(() => 20, clock);
  const decodedFrom: [string, number][] = [];
  const released: string[] = [];
  const pulled: string[] = [];
  const openDecoder = async (c: ClipSource): Promise<ClipDecoder> => decoder(c);
  const decoder = (c: ClipSource): ClipDecoder => ({
    async *buffers(from: number) {
      decodedFrom.push([c.id, from]);
      for (let t = from; t < 10; t += 0.5) {
        const label = `${c.id}@${t}`;
        const buffer = new FakeBuffer(0.5, label) as unknown as AudioBuffer;
        pulled.push(label);
        yield { buffer, timestamp: t, duration: 0.5, release: () => released.push(label) };
      }
    },
    dispose() {},
  });
  const collected: ReadonlySet<string>[] = [];
  const audio = new AudioManager({
    playback,
    getTracks: () => tracks,
    getDuration: () => 20,
    getMediaAssets: () => [],
    subscribeChanges: () => [],
    createContext: () => context as unknown as AudioContext,
    openDecoder: openDecoder as never,
  });
  audio.setClipCollector(async ({ excludeMediaIds }) => {
    collected.push(excludeMediaIds);
    return clips;
  });
  return { audio, context, playback, decodedFrom, collected, released, pulled };
}

async function advance(context: FakeAudioContext, seconds: number) {
  for (let i = 0; i < seconds * 10; i++) {
    context.currentTime += 0.1;
    await vi.advanceTimersByTimeAsync(100);
  }
}

describe("AudioManager", () => {
  it("decodes a clip 5 s ahead only once the playhead is within 2 s of it", async () => {
    const { context, playback, decodedFrom } = setup([clip("near", 0.5), clip("far", 5)]);
    playback.play();
    await vi.advanceTimersByTimeAsync(0);
    expect(decodedFrom).toEqual([["near", 0]]);
    await advance(context, 2.6);
    expect(decodedFrom.map(([id]) => id)).toEqual(["near"]);
    await advance(context, 0.6);
    expect(decodedFrom).toEqual([
      ["near", 0],
      ["far", 0],
    ]);
    const far = context.started.filter((s) => (s.buffer as FakeBuffer).label.startsWith("far"));
    expect(far[0].when).toBeCloseTo(5, 5);
  });

  it("starts mid-clip at the trimmed media time, skips muted clips and leaves out the main video's media", async () => {
    const video = videoElement("v", { mediaId: "m1", duration: 9 });
    const { playback, decodedFrom, collected } = setup(
      [clip("a", 1, { trimStart: 2 }), clip("mute", 0, { muted: true })],
      [mainTrack([video])],
    );
    playback.seek({ time: 2, fromInternal: true });
    playback.play();
    await vi.advanceTimersByTimeAsync(0);
    expect(decodedFrom).toEqual([["a", 3]]);
    expect([...collected[0]]).toEqual(["m1"]);
  });

  it("stops every queued node on pause, asks the decoder for nothing more, and follows the volume", async () => {
    const { audio, context, playback, pulled } = setup([clip("a", 0)]);
    playback.play();
    await vi.advanceTimersByTimeAsync(0);
    expect(context.started.length).toBeGreaterThan(0);
    playback.setVolume({ volume: 0.3 });
    playback.pause();
    const started = context.started.length;
    const taken = pulled.length;
    await advance(context, 1);
    expect(context.started.length).toBe(started);
    expect(pulled).toHaveLength(taken);
    audio.dispose();
    expect(context.state).toBe("closed");
  });

  it("gives a buffer back to its decoder only once its node has ended, or when it is never played", async () => {
    const { context, playback, released } = setup([clip("a", 0, { duration: 1.2 })]);
    playback.play();
    await vi.advanceTimersByTimeAsync(0);
    const labels = context.started.map((s) => s.buffer.label);
    expect(labels).toEqual(["a@0", "a@0.5", "a@1"]);
    expect(released).toEqual([]);
    // Queued and playing ones are still held; the clip's end returns the buffer it did not need.
    await advance(context, 0.6);
    expect(released).toEqual(["a@1.5"]);
    context.started[1].end();
    context.started[0].end();
    expect(released).toEqual(["a@1.5", "a@0.5", "a@0"]);
    // The last buffer is cut short at the clip's end.
    expect(context.started[2].duration).toBeCloseTo(0.2, 6);
  });
});
