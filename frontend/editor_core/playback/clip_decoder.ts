import type { NativePort } from "../native_port";
import type { ClipSource } from "./clip_sources";
import { AudioBufferPool } from "./audio_buffer_pool";
import { copyFrames, decodePcm, type PcmWindow } from "./pcm_window";

export interface TimedBuffer {
  /** Lent by the decoder: hand it back with `release` once it has played (or will not be). */
  buffer: AudioBuffer;
  /** Media time of the buffer's first sample, seconds. */
  timestamp: number;
  /** Seconds of audio from its start; the buffer may be longer, silent past them. */
  duration: number;
  release(): void;
}

/** Decoded audio of one source, read from a media time onwards. */
export interface ClipDecoder {
  buffers(fromMediaTime: number): AsyncIterable<TimedBuffer>;
  dispose(): void;
}

export type OpenClipDecoder = (clip: ClipSource, context: BaseAudioContext) => Promise<ClipDecoder | null>;

/**
 * Seconds of audio the program decodes per request. Only the window being
 * played is held; it is copied out in short buffers from a pool, recycled as
 * their nodes end, so the audio graph holds little more than the engine's
 * lookahead.
 */
export const WINDOW_SECONDS = 5;
export const BUFFER_SECONDS = 0.5;

const NO_AUDIO = "No audio stream in media file";

/** Frames [from, to) of a file, read into `spent` when it fits; null when the file has no audio. */
async function decodeWindow(
  port: NativePort,
  filePath: string,
  rate: number,
  from: number,
  to: number,
  spent?: ArrayBuffer,
) {
  try {
    return await decodePcm(port, { filePath }, rate, { startTime: from / rate, endTime: to / rate }, spent);
  } catch (error) {
    if ((error as Error | undefined)?.message === NO_AUDIO) return null;
    throw error;
  }
}

/**
 * Clip audio decoded by the program's own FFmpeg (`decode_audio_window`),
 * window by window as playback reaches it, at the audio context's rate:
 * never by the webview's decoders, whose codecs depend on the desktop.
 *
 * What one factory's decoders hold is shared between them, so a seek, a new
 * play or a timeline change (which opens fresh decoders) reuses it instead of
 * leaving it for the collector: the buffer pools (one per context and shape)
 * and the body of the last window a run finished with, which the next run's
 * first answer is read into.
 */
export function nativeClipDecoder(port: NativePort): OpenClipDecoder {
  const pools = new WeakMap<BaseAudioContext, Map<string, AudioBufferPool>>();
  let idleBody: ArrayBuffer | undefined;
  const poolFor = (context: BaseAudioContext, window: PcmWindow, frames: number) => {
    let shapes = pools.get(context);
    if (!shapes) pools.set(context, (shapes = new Map()));
    const shape = `${window.channels}:${window.sampleRate}:${frames}`;
    let pool = shapes.get(shape);
    if (!pool) shapes.set(shape, (pool = new AudioBufferPool(context, window.channels, frames, window.sampleRate)));
    return pool;
  };
  return async (clip, context) => {
    let disposed = false;
    return {
      async *buffers(from: number) {
        const rate = context.sampleRate;
        const windowFrames = Math.round(WINDOW_SECONDS * rate);
        const bufferFrames = Math.round(BUFFER_SECONDS * rate);
        let next = Math.max(0, Math.round(from * rate));
        // The buffers handed out are copies, so a window's body is free once they are made.
        let spent = idleBody;
        idleBody = undefined;
        let last: ArrayBuffer | undefined;
        try {
          while (!disposed) {
            // Handed over: a failed call leaves nothing to give back.
            const reuse = spent;
            spent = last = undefined;
            const window = await decodeWindow(port, clip.path, rate, next, next + windowFrames, reuse);
            if (!window) return;
            last = window.samples.buffer as ArrayBuffer;
            const pool = poolFor(context, window, bufferFrames);
            for (let at = 0; at < window.frames && !disposed; at += bufferFrames) {
              const count = Math.min(bufferFrames, window.frames - at);
              const buffer = pool.acquire();
              copyFrames(window, buffer, at, count);
              const release = () => pool.release(buffer);
              yield { buffer, release, timestamp: (window.firstFrame + at) / rate, duration: count / rate };
            }
            if (window.ended) return;
            next = Math.max(next + windowFrames, window.firstFrame + window.frames);
            spent = last;
            last = undefined;
          }
        } finally {
          // Ended, stopped by its reader or disposed: the next run reads into this body.
          idleBody = last ?? spent ?? idleBody;
        }
      },
      dispose() {
        disposed = true;
      },
    };
  };
}
