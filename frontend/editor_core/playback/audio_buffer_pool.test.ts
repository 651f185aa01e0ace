import { describe, expect, it } from "vitest";
import { FakeAudioContext } from "../testing/fake_audio_context";
import { AudioBufferPool } from "./audio_buffer_pool";

function pool(keepIdle?: number) {
  return new AudioBufferPool(new FakeAudioContext() as unknown as AudioContext, 2, 100, 1000, keepIdle);
}

describe("AudioBufferPool", () => {
  it("lends a released buffer again and makes a new one only while all are lent", () => {
    const p = pool();
    const a = p.acquire();
    const b = p.acquire();
    expect(b).not.toBe(a);
    expect([a.numberOfChannels, a.length, a.sampleRate]).toEqual([2, 100, 1000]);
    p.release(a);
    expect(p.acquire()).toBe(a);
    expect(p.acquire()).not.toBe(b);
  });

  it("ignores a second release and strangers, so no buffer is lent twice, and keeps a bounded idle set", () => {
    const p = pool(2);
    const a = p.acquire();
    p.release(a);
    p.release(a);
    p.release(pool().acquire());
    expect(p.idleCount).toBe(1);
    const again = p.acquire();
    expect(again).toBe(a);
    expect(p.acquire()).not.toBe(a);

    const many = [p.acquire(), p.acquire(), p.acquire()];
    for (const buffer of many) p.release(buffer);
    expect(p.idleCount).toBe(2);
  });
});
