import { describe, expect, it } from "vitest";
import type { Platform } from "../platform";
import { createAssetUrl, createEditorPort } from "./editor_port";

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
      convertFileSrc: (p: string) => `asset://localhost/${encodeURIComponent(p)}`,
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
    expect(createAssetUrl(platform)("/home/u/a b.wav")).toBe("asset://localhost/%2Fhome%2Fu%2Fa%20b.wav");
  });
});
