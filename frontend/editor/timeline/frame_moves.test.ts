import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FrameMoves } from "./frame_moves";

describe("FrameMoves", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("handles the last move of a frame once, at the frame", () => {
    const handle = vi.fn();
    const moves = new FrameMoves(handle);
    moves.push(1, 1);
    moves.push(2, 2);
    moves.push(3, 4);
    expect(handle).not.toHaveBeenCalled();
    vi.advanceTimersToNextFrame();
    expect(handle.mock.calls).toEqual([[3, 4]]);
    vi.advanceTimersToNextFrame();
    expect(handle).toHaveBeenCalledOnce();
  });

  it("handles a waiting move at once when flushed (a release), and never again; a cancelled one never", () => {
    const handle = vi.fn();
    const moves = new FrameMoves(handle);
    moves.push(5, 6);
    moves.flush();
    expect(handle.mock.calls).toEqual([[5, 6]]);
    moves.flush();
    vi.advanceTimersToNextFrame();
    expect(handle).toHaveBeenCalledOnce();
    moves.push(7, 8);
    moves.cancel();
    vi.advanceTimersToNextFrame();
    expect(handle).toHaveBeenCalledOnce();
  });
});
