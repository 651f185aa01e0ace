import { describe, expect, it } from "vitest";
import { CommitQueue } from "./commit_queue";

describe("CommitQueue", () => {
  it("runs one commit at a time; of the drafts that waited for a field, the latest is applied", async () => {
    const queue = new CommitQueue();
    const applied: string[] = [];
    let release!: () => void;
    const first = queue.submit("t1", () => new Promise<void>((r) => (release = () => (applied.push("one"), r()))));
    const waiting = [
      queue.submit("t1", async () => void applied.push("two")),
      queue.submit("t2", async () => void applied.push("other field")),
      queue.submit("t1", async () => void applied.push("three")),
    ];
    expect(queue.busy).toBe(true);
    await Promise.resolve();
    expect(applied).toEqual([]);
    release();
    await Promise.all([first, ...waiting]);
    expect(applied).toEqual(["one", "three", "other field"]);
    expect(queue.busy).toBe(false);
  });

  it("goes on after a commit that throws", async () => {
    const queue = new CommitQueue();
    const applied: string[] = [];
    const error = console.error;
    console.error = () => {};
    try {
      await Promise.all([
        queue.submit("a", async () => {
          throw new Error("boom");
        }),
        queue.submit("b", async () => void applied.push("b")),
      ]);
    } finally {
      console.error = error;
    }
    expect(applied).toEqual(["b"]);
  });
});
