import { describe, expect, it, vi } from "vitest";
import { JoinCache } from "./join_cache";

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("JoinCache", () => {
  it("answers texts the native join leaves as they are without asking, and asks once for the rest", async () => {
    const sent: string[][] = [];
    const joined = vi.fn();
    const cache = new JoinCache(async (texts) => (sent.push(texts), texts.join("+")), "x", joined);
    expect([cache.get([]), cache.get(["", "one"]), cache.get(["one line"])]).toEqual(["", "one", "one line"]);
    expect(cache.get(["two\nlines"])).toBeNull();
    expect(cache.get(["a", "b"])).toBeNull();
    expect(cache.get(["a", "b"])).toBeNull();
    await nextTask();
    expect(sent).toEqual([["two\nlines"], ["a", "b"]]);
    expect(cache.get(["a", "b"])).toBe("a+b");
    expect(joined).toHaveBeenCalledTimes(2);
  });

  it("sends a derivation's requests a slice per task", async () => {
    const sent: string[][] = [];
    const cache = new JoinCache(
      async (texts) => (sent.push(texts), ""),
      "x",
      () => {},
    );
    for (let i = 0; i < 250; i++) cache.get([`a${i}`, "b"]);
    expect(sent).toHaveLength(0);
    await Promise.resolve();
    expect(sent).toHaveLength(100);
    await nextTask();
    expect(sent).toHaveLength(200);
    await nextTask();
    expect(sent).toHaveLength(250);
  });

  it("reads a failed join as empty, and forgets the joins a derivation neither read nor kept", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let calls = 0;
    const cache = new JoinCache(
      async (texts) => {
        calls++;
        if (texts[0] === "bad") throw new Error("no");
        return texts.join("+");
      },
      "x",
      () => {},
    );
    cache.get(["bad", "x"]);
    cache.get(["a", "b"]);
    cache.get(["c", "d"]);
    await nextTask();
    expect(cache.get(["bad", "x"])).toBe("");
    cache.prune();
    // The next derivation reads one join and keeps another by its key.
    cache.get(["a", "b"]);
    cache.keep(cache.keyOf(["c", "d"]) as string);
    cache.prune();
    expect([cache.get(["a", "b"]), cache.get(["c", "d"])]).toEqual(["a+b", "c+d"]);
    expect(calls).toBe(3);
    expect(cache.get(["bad", "x"])).toBeNull();
    await nextTask();
    expect(calls).toBe(4);
  });
});
