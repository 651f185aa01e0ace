import { describe, expect, it, vi } from "vitest";
import { FINISH_SOUND, finishSound } from "./finish_sound";

describe("finish sound", () => {
  it("plays the chime's embedded file and swallows a failure to play", async () => {
    const play = vi.fn(() => Promise.reject(new Error("No such interface file: /finish_sound.mp3")));
    const onApplied = finishSound(play);
    expect(() => onApplied()).not.toThrow();
    expect(play).toHaveBeenCalledWith(FINISH_SOUND);
    await Promise.resolve();
  });
});
