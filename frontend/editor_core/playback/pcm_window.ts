import type { NativePort } from "../native_port";

/** Where decoded audio comes from: a local media file, or one of the interface's own files ("/finish_sound.mp3"). */
export type PcmSource = { filePath: string } | { assetPath: string };

/** A stretch of decoded audio as the program answers `decode_audio_window`. */
export interface PcmWindow {
  sampleRate: number;
  channels: number;
  frames: number;
  /** Frame index of the first sample from the file's start, at `sampleRate`. */
  firstFrame: number;
  /** The audio ends within this window (or before it). */
  ended: boolean;
  /** Interleaved samples, `frames * channels` of them. */
  samples: Float32Array;
}

const HEADER_BYTES = 24;

/** Reads the body of `decode_audio_window`: a 24-byte little-endian header, then interleaved floats. */
export function readPcmWindow(body: ArrayBuffer): PcmWindow {
  if (body.byteLength < HEADER_BYTES) throw new Error("Decoded audio is truncated");
  const view = new DataView(body);
  const channels = view.getUint32(4, true);
  const frames = view.getUint32(8, true);
  if (channels < 1 || HEADER_BYTES + frames * channels * 4 > body.byteLength)
    throw new Error("Decoded audio is truncated");
  return {
    sampleRate: view.getUint32(0, true),
    channels,
    frames,
    ended: (view.getUint32(12, true) & 1) === 1,
    firstFrame: view.getFloat64(16, true),
    samples: new Float32Array(body, HEADER_BYTES, frames * channels),
  };
}

/**
 * Decodes [startTime, endTime) seconds of a source (all of it without times)
 * at `sampleRate`, in the program. `spent`: the body of a window the caller
 * is done with, which the answer may be read into.
 */
export async function decodePcm(
  port: NativePort,
  source: PcmSource,
  sampleRate: number,
  range: { startTime?: number; endTime?: number } = {},
  spent?: ArrayBuffer,
): Promise<PcmWindow> {
  const args = { ...source, sampleRate, ...range };
  const body = await port.invoke("decode_audio_window", args, spent ? { reuse: spent } : undefined);
  return readPcmWindow(body);
}

/** Frames [from, from + count) of a window as an audio buffer of the context. */
export function toAudioBuffer(
  window: PcmWindow,
  context: BaseAudioContext,
  from = 0,
  count = window.frames,
): AudioBuffer {
  const { channels, samples } = window;
  const buffer = context.createBuffer(channels, Math.max(1, count), window.sampleRate);
  for (let c = 0; c < channels; c++) {
    const out = buffer.getChannelData(c);
    for (let i = 0, at = from * channels + c; i < count; i++, at += channels) out[i] = samples[at];
  }
  return buffer;
}
