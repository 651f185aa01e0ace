import { describe, expect, it } from "vitest";
import { fakePort } from "../testing/editor_harness";
import { FakeAudioContext, type FakePcmBuffer } from "../testing/fake_audio_context";
import { nativeClipDecoder, WINDOW_SECONDS } from "./clip_decoder";
import type { ClipSource } from "./clip_sources";
import { readPcmWindow, toAudioBuffer } from "./pcm_window";

const RATE = 1000;

/** The body `decode_audio_window` answers: the header, then interleaved floats. */
function body(opts: { channels: number; firstFrame: number; ended?: boolean; samples: number[] }): ArrayBuffer {
  const frames = opts.samples.length / opts.channels;
  const out = new ArrayBuffer(24 + opts.samples.length * 4);
  const view = new DataView(out);
  view.setUint32(0, RATE, true);
  view.setUint32(4, opts.channels, true);
  view.setUint32(8, frames, true);
  view.setUint32(12, opts.ended ? 1 : 0, true);
  view.setFloat64(16, opts.firstFrame, true);
  new Float32Array(out, 24).set(opts.samples);
  return out;
}

const clip: ClipSource = {
  id: "c",
  sourceKey: "c",
  path: "/media/long.m4a",
  startTime: 0,
  duration: 60,
  trimStart: 0,
  trimEnd: 0,
  muted: false,
};

function context() {
  const c = new FakeAudioContext();
  c.sampleRate = RATE;
  return c as unknown as AudioContext;
}

/** A file of `total` mono frames whose sample n is n. */
function fileOf(total: number) {
  return fakePort((command, args) => {
    if (command !== "decode_audio_window") throw new Error(command);
    const from = Math.round((args.startTime as number) * RATE);
    const to = Math.min(total, Math.round((args.endTime as number) * RATE));
    const samples = Array.from({ length: Math.max(0, to - from) }, (_, i) => from + i);
    return body({ channels: 1, firstFrame: from, ended: to >= total, samples });
  });
}

/** A port that records each answer and the spent body each call offered. */
function recording(file: ReturnType<typeof fileOf>) {
  const bodies: ArrayBuffer[] = [];
  const reused: (ArrayBuffer | undefined)[] = [];
  const port = {
    ...file,
    invoke: (async (
      command: "decode_audio_window",
      args: Record<string, unknown>,
      options?: { reuse?: ArrayBuffer },
    ) => {
      reused.push(options?.reuse);
      const body = await file.invoke(command, args as never);
      bodies.push(body);
      return body;
    }) as typeof file.invoke,
  };
  return { port, bodies, reused };
}

describe("readPcmWindow and toAudioBuffer", () => {
  it("reads the header and splits interleaved channels", () => {
    const window = readPcmWindow(body({ channels: 2, firstFrame: 480, ended: true, samples: [1, -1, 2, -2, 3, -3] }));
    expect([window.sampleRate, window.channels, window.frames, window.firstFrame, window.ended]).toEqual([
      RATE,
      2,
      3,
      480,
      true,
    ]);
    const buffer = toAudioBuffer(window, context(), 1, 2) as unknown as FakePcmBuffer;
    expect([...buffer.getChannelData(0)]).toEqual([2, 3]);
    expect([...buffer.getChannelData(1)]).toEqual([-2, -3]);
  });

  it("refuses a body shorter than its header says", () => {
    const short = body({ channels: 2, firstFrame: 0, samples: [1, 2, 3, 4] }).slice(0, 30);
    expect(() => readPcmWindow(short)).toThrow("Decoded audio is truncated");
  });
});

describe("nativeClipDecoder", () => {
  it("decodes window after window from the start time, in buffers that join sample for sample", async () => {
    const total = Math.round(2.5 * WINDOW_SECONDS * RATE);
    const port = fileOf(total);
    const decoder = await nativeClipDecoder(port)(clip, context());
    const from = 1.234;
    let expected = Math.round(from * RATE);
    let frames = 0;
    for await (const { buffer, timestamp, duration, release } of decoder!.buffers(from)) {
      expect(timestamp * RATE).toBeCloseTo(expected, 6);
      const count = Math.round(duration * RATE);
      const samples = (buffer as unknown as FakePcmBuffer).getChannelData(0);
      expect([samples[0], samples[count - 1]]).toEqual([expected, expected + count - 1]);
      // Past its audio, a pooled buffer is silent.
      expect(samples.subarray(count).every((s) => s === 0)).toBe(true);
      expected += count;
      frames += count;
      release();
    }
    expect(frames).toBe(total - Math.round(from * RATE));
    // Windows are asked for one after another, each of WINDOW_SECONDS, never the whole file.
    const ranges = port.calls.map(([, a]) => [a.filePath, a.sampleRate, a.startTime, a.endTime]);
    expect(ranges).toEqual([
      ["/media/long.m4a", RATE, 1.234, 1.234 + WINDOW_SECONDS],
      ["/media/long.m4a", RATE, 1.234 + WINDOW_SECONDS, 1.234 + 2 * WINDOW_SECONDS],
      ["/media/long.m4a", RATE, 1.234 + 2 * WINDOW_SECONDS, 1.234 + 3 * WINDOW_SECONDS],
    ]);
  });

  it("asks for the next window only when the last buffer of the one before has been taken, into its body", async () => {
    const { port, bodies, reused } = recording(fileOf(10 * WINDOW_SECONDS * RATE));
    const decoder = await nativeClipDecoder(port)(clip, context());
    const it = decoder!.buffers(0)[Symbol.asyncIterator]();
    await it.next();
    expect(port.calls).toHaveLength(1);
    for (let i = 1; i < WINDOW_SECONDS * 2; i++) await it.next();
    expect(port.calls).toHaveLength(1);
    await it.next();
    expect(port.calls).toHaveLength(2);
    expect(reused).toEqual([undefined, bodies[0]]);
    decoder!.dispose();
    expect((await it.next()).done).toBe(true);
  });

  it("copies into pooled buffers: one is reused once released, never while still lent", async () => {
    const ctx = context();
    const made: unknown[] = [];
    const create = ctx.createBuffer.bind(ctx);
    ctx.createBuffer = (...args: Parameters<typeof create>) => {
      const buffer = create(...args);
      made.push(buffer);
      return buffer;
    };
    const decoder = await nativeClipDecoder(fileOf(4 * WINDOW_SECONDS * RATE))(clip, ctx);
    const lent: { buffer: AudioBuffer; release(): void }[] = [];
    const seen = new Set<AudioBuffer>();
    let handedOut = 0;
    for await (const timed of decoder!.buffers(0)) {
      // Like the engine: a few queued ahead, the oldest one ends and comes back.
      expect(lent.some((l) => l.buffer === timed.buffer)).toBe(false);
      const first = (timed.buffer as unknown as FakePcmBuffer).getChannelData(0)[0];
      expect(first).toBe(Math.round(timed.timestamp * RATE));
      lent.push(timed);
      seen.add(timed.buffer);
      handedOut++;
      if (lent.length > 3) lent.shift()!.release();
    }
    expect(handedOut).toBe(4 * WINDOW_SECONDS * 2);
    expect(seen.size).toBe(4);
    expect(made).toHaveLength(4);
  });

  it("lets a seek or a fresh decoder of the same factory read into the last body and reuse the pooled buffers", async () => {
    const { port, bodies, reused } = recording(fileOf(10 * WINDOW_SECONDS * RATE));
    const ctx = context();
    let made = 0;
    const create = ctx.createBuffer.bind(ctx);
    ctx.createBuffer = (...args: Parameters<typeof create>) => (made++, create(...args));
    const open = nativeClipDecoder(port);

    const first = (await open(clip, ctx))!;
    const run = first.buffers(0)[Symbol.asyncIterator]();
    const lent = [(await run.next()).value, (await run.next()).value];
    // The reader stops (a seek): its buffers come back as their nodes end.
    await run.return!(undefined);
    for (const timed of lent) timed.release();
    first.dispose();

    const second = (await open(clip, ctx))!;
    const again = (await second.buffers(7)[Symbol.asyncIterator]().next()).value;
    expect(reused).toEqual([undefined, bodies[0]]);
    expect(lent.map((l) => l.buffer)).toContain(again.buffer);
    expect(made).toBe(2);
  });

  it("yields nothing for a file without audio and passes other failures on", async () => {
    const silent = fakePort(() => {
      throw new Error("No audio stream in media file");
    });
    const none = await nativeClipDecoder(silent)(clip, context());
    const got = [];
    for await (const b of none!.buffers(0)) got.push(b);
    expect(got).toEqual([]);

    const broken = fakePort(() => {
      throw new Error("Failed to open media file: Permission denied");
    });
    const failing = await nativeClipDecoder(broken)(clip, context());
    await expect(failing!.buffers(0)[Symbol.asyncIterator]().next()).rejects.toThrow("Permission denied");
  });
});
