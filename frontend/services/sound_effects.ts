// The interface's short sounds (the finish sound): decoded by the program
// from its embedded files, never by the webview, and played through an audio
// context of their own, made on first use.
import type { NativePort } from "../editor_core/native_port";
import { decodePcm, toAudioBuffer } from "../editor_core/playback/pcm_window";

export type PlaySound = (assetPath: string) => Promise<void>;

export function createSoundPlayer(port: NativePort, createContext = () => new AudioContext()): PlaySound {
  let context: AudioContext | null = null;
  return async (assetPath) => {
    context ??= createContext();
    if (context.state === "suspended") await context.resume();
    const pcm = await decodePcm(port, { assetPath }, context.sampleRate);
    const node = context.createBufferSource();
    node.buffer = toAudioBuffer(pcm, context);
    node.connect(context.destination);
    node.start();
  };
}
