import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { followUpFrame } from "./follow_up_frame";
import { framesByHand, type HandFrames } from "./testing";

// What ran in each frame.
let frames: HandFrames;
let ran: string[] = [];
const frame = () => {
  ran = [];
  frames.frame();
  return ran;
};
const job = (name: string) => () => void ran.push(name);

beforeEach(() => {
  frames = framesByHand();
});
afterEach(() => {
  for (let i = 0; i < 10 && frames.pending() > 0; i++) frame();
  vi.restoreAllMocks();
});

describe("follow-up frames", () => {
  it("run one a frame in the order asked, none in the frame that paints the change, the last ones after", () => {
    followUpFrame(job("overlay"), { last: true });
    followUpFrame(job("readout"));
    followUpFrame(job("warnings"));
    expect([frame(), frame(), frame(), frame(), frame()]).toEqual([[], ["readout"], ["warnings"], ["overlay"], []]);
    expect(frames.pending()).toBe(0);
  });

  it("hold what is due for the frame after a new change, and a cancelled one never runs", () => {
    followUpFrame(job("first key's readout"));
    expect(frame()).toEqual([]);
    // The second key comes before the first one's follow-up: its own frame gets none either.
    const cancel = followUpFrame(job("second key's readout"));
    followUpFrame(job("overlay"), { last: true });
    expect(frame()).toEqual([]);
    cancel();
    expect([frame(), frame(), frame()]).toEqual([["first key's readout"], ["overlay"], []]);
  });

  it("ask for no frame once every follow-up is cancelled", () => {
    const a = followUpFrame(job("a"));
    const b = followUpFrame(job("b"), { last: true });
    a();
    b();
    expect(frames.pending()).toBe(0);
    followUpFrame(job("c"));
    expect([frame(), frame()]).toEqual([[], ["c"]]);
  });
});
