import {
  ALL_FORMATS,
  AudioBufferSink,
  BlobSource,
  Input,
  PCM_AUDIO_CODECS,
  UrlSource,
  type AudioCodec,
} from "mediabunny";
import type { ClipSource } from "./clip_sources";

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

export const WHOLE_FILE_DECODE_TIMEOUT_MS = 15_000;

/**
 * Codecs streamed through the webview's audio decoder. Measured in WebKitGTK
 * with GStreamer: MP3 and Opus crash the web process, Vorbis hangs and FLAC
 * fails; the webview's whole-file decoder handles all of them.
 */
export function streamsInWebview(codec: AudioCodec | null): boolean {
  return codec === "aac" || (codec !== null && (PCM_AUDIO_CODECS as readonly string[]).includes(codec));
}

async function sourceBytes(clip: ClipSource): Promise<ArrayBuffer> {
  if (clip.file) return clip.file.arrayBuffer();
  const response = await fetch(clip.url as string);
  if (!response.ok) throw new Error(`Failed to read ${clip.url}: ${response.status}`);
  return response.arrayBuffer();
}

/** Whole-file decoding by the webview, for formats the container library cannot decode here. */
async function wholeFileDecoder(clip: ClipSource, context: BaseAudioContext): Promise<ClipDecoder> {
  const bytes = await sourceBytes(clip);
  let timer: ReturnType<typeof setTimeout> | undefined;
  const decoded = await Promise.race([
    context.decodeAudioData(bytes),
    new Promise<never>((_, reject) => {
      timer = setTimeout(() => reject(new Error("Audio decoding timed out")), WHOLE_FILE_DECODE_TIMEOUT_MS);
    }),
  ]).finally(() => clearTimeout(timer));
  return {
    async *buffers(from: number) {
      if (from >= decoded.duration) return;
      const offset = Math.max(0, Math.floor(from * decoded.sampleRate));
      if (offset === 0) {
        yield { buffer: decoded, timestamp: 0 };
        return;
      }
      const length = decoded.length - offset;
      const part = context.createBuffer(decoded.numberOfChannels, length, decoded.sampleRate);
      for (let ch = 0; ch < decoded.numberOfChannels; ch++)
        part.copyToChannel(decoded.getChannelData(ch).subarray(offset), ch);
      yield { buffer: part, timestamp: offset / decoded.sampleRate };
    },
    dispose() {},
  };
}

/** Streams a clip's primary audio track through the container library, range-reading addresses. */
export const openClipDecoder: OpenClipDecoder = async (clip, context) => {
  const input = new Input({
    formats: ALL_FORMATS,
    source: clip.file ? new BlobSource(clip.file) : new UrlSource(clip.url as string),
  });
  let track;
  try {
    track = await input.getPrimaryAudioTrack();
  } catch (error) {
    input.dispose();
    // An address the webview may not read fails here too; let the caller fall back to bytes.
    if (clip.url) throw error;
    return wholeFileDecoder(clip, context);
  }
  if (!track) {
    input.dispose();
    return null;
  }
  if (!streamsInWebview(track.codec) || !(await track.canDecode())) {
    input.dispose();
    return wholeFileDecoder(clip, context);
  }
  const sink = new AudioBufferSink(track);
  return {
    async *buffers(from: number) {
      for await (const wrapped of sink.buffers(from)) yield { buffer: wrapped.buffer, timestamp: wrapped.timestamp };
    },
    dispose: () => input.dispose(),
  };
};
