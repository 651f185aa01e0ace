import type { NativePort } from "../native_port";
import type { ClipSource } from "./clip_sources";
import { decodePcm, toAudioBuffer } from "./pcm_window";

export interface TimedBuffer {
  buffer: AudioBuffer;
  /** Media time of the buffer's first sample, seconds. */
  timestamp: number;
}

/** Decoded audio of one source, read from a media time onwards. */
export interface ClipDecoder {
  buffers(fromMediaTime: number): AsyncIterable<TimedBuffer>;
  dispose(): void;
}

export type OpenClipDecoder = (clip: ClipSource, context: BaseAudioContext) => Promise<ClipDecoder | null>;

/**
 * Seconds of audio the program decodes per request. Only the window being
 * played is held; it is handed out in short buffers, so the audio graph holds
 * little more than the engine's lookahead.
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
 */
export function nativeClipDecoder(port: NativePort): OpenClipDecoder {
  return async (clip, context) => {
    let disposed = false;
    return {
      async *buffers(from: number) {
        const rate = context.sampleRate;
        const windowFrames = Math.round(WINDOW_SECONDS * rate);
        const bufferFrames = Math.round(BUFFER_SECONDS * rate);
        let next = Math.max(0, Math.round(from * rate));
        // The buffers handed out are copies, so a window's body is free once they are made.
        let spent: ArrayBuffer | undefined;
        while (!disposed) {
          const window = await decodeWindow(port, clip.path, rate, next, next + windowFrames, spent);
          if (!window) return;
          for (let at = 0; at < window.frames && !disposed; at += bufferFrames) {
            const count = Math.min(bufferFrames, window.frames - at);
            yield { buffer: toAudioBuffer(window, context, at, count), timestamp: (window.firstFrame + at) / rate };
          }
          if (window.ended) return;
          next = Math.max(next + windowFrames, window.firstFrame + window.frames);
          spent = window.samples.buffer as ArrayBuffer;
        }
      },
      dispose() {
        disposed = true;
      },
    };
  };
}
