import { describe, expect, it } from "vitest";
import type { Platform } from "../platform";
import { createEditorPort, createMediaGateway } from "./editor_port";
import type { MediaManager } from "./media/media_manager";

describe("editor port", () => {
  it("passes commands and event payloads through the platform object", async () => {
    const sent: [string, unknown][] = [];
    let deliver: (e: { event: string; id: number; payload: unknown }) => void = () => {};
    const platform = {
      invoke: async (command: string, args: unknown) => {
        sent.push([command, args]);
        return 7;
      },
      listen: async (_event: string, handler: typeof deliver) => {
        deliver = handler;
        return () => {};
      },
    } as unknown as Platform;
    const port = createEditorPort(platform);
    expect(await port.invoke("mpv_seek", { time: 1 })).toBe(7);
    expect(await port.invoke("mpv_play")).toBe(7);
    expect(sent).toEqual([
      ["mpv_seek", { time: 1 }],
      ["mpv_play", {}],
    ]);
    const heard: unknown[] = [];
    await port.listen("mpv:time-pos", (e) => heard.push(e.payload));
    deliver({ event: "mpv:time-pos", id: 1, payload: 2.5 });
    expect(heard).toEqual([2.5]);
  });
});

describe("media gateway", () => {
  it("reads and writes through the shell's media manager", () => {
    const patches: [string, unknown][] = [];
    let cleared = 0;
    const manager = {
      getAssets: () => [{ id: "m", name: "a.wav", type: "audio" }],
      updateAssetWaveform: (id: string, patch: unknown) => patches.push([id, patch]),
      clearAllAssets: () => cleared++,
    } as unknown as MediaManager;
    const gateway = createMediaGateway(manager);
    expect(gateway.getAsset("m")?.name).toBe("a.wav");
    expect(gateway.getAsset("x")).toBeUndefined();
    gateway.updateAsset("m", { waveformStatus: "not_available" });
    gateway.clear();
    expect(patches).toEqual([["m", { waveformStatus: "not_available" }]]);
    expect(cleared).toBe(1);
  });
});
