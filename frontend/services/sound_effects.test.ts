import { describe, expect, it } from "vitest";
import { fakePort } from "../editor_core/testing/editor_harness";
import { FakeAudioContext, type FakePcmBuffer } from "../editor_core/testing/fake_audio_context";
import { createSoundPlayer } from "./sound_effects";

describe("createSoundPlayer", () => {
  it("has the program decode the interface's sound at the context's rate and starts it", async () => {
    const context = new FakeAudioContext();
    const body = new ArrayBuffer(24 + 8);
    const view = new DataView(body);
    view.setUint32(0, 48000, true);
    view.setUint32(4, 1, true);
    view.setUint32(8, 2, true);
    view.setUint32(12, 1, true);
    new Float32Array(body, 24).set([0.5, -0.5]);
    const port = fakePort(() => body);
    const play = createSoundPlayer(port, () => context as unknown as AudioContext);
    await play("/finish_sound.mp3");
    expect(port.calls).toEqual([["decode_audio_window", { assetPath: "/finish_sound.mp3", sampleRate: 48000 }]]);
    expect(context.state).toBe("running");
    const started = context.started[0].buffer as unknown as FakePcmBuffer;
    expect([...started.getChannelData(0)]).toEqual([0.5, -0.5]);
  });

  it("rejects when the sound cannot be decoded, and plays nothing", async () => {
    const context = new FakeAudioContext();
    const port = fakePort(() => {
      throw new Error("No such interface file: /nope.mp3");
    });
    await expect(createSoundPlayer(port, () => context as unknown as AudioContext)("/nope.mp3")).rejects.toThrow(
      "No such interface file",
    );
    expect(context.started).toEqual([]);
  });
});
