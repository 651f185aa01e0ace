import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CardPictures } from "./card_pictures";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const loader = () => {
  const reads: string[] = [];
  const load =
    (key: string, answer: string | null | Error = `pic:${key}`) =>
    () => {
      reads.push(key);
      return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer);
    };
  return { reads, load };
};

describe("card pictures", () => {
  it("reads only once the list has been still, and skips cards gone by then", async () => {
    const pictures = new CardPictures(10, 120);
    const { reads, load } = loader();
    let firstShown = true;
    const first = pictures.picture("a", load("a"), () => firstShown);
    await vi.advanceTimersByTimeAsync(100);
    const second = pictures.picture("b", load("b"), () => true);
    await vi.advanceTimersByTimeAsync(100);
    expect(reads).toEqual([]); // each request restarts the wait
    firstShown = false;
    await vi.advanceTimersByTimeAsync(20);
    expect(reads).toEqual(["b"]);
    expect(await first).toBeNull();
    expect(await second).toBe("pic:b");
    // The skipped one is read when a card asks again.
    const again = pictures.picture("a", load("a"), () => true);
    await vi.advanceTimersByTimeAsync(120);
    expect(await again).toBe("pic:a");
  });

  it("keeps recent pictures, one read per key, and forgets failures", async () => {
    const pictures = new CardPictures(2, 0);
    const { reads, load } = loader();
    const twice = [pictures.picture("a", load("a"), () => true), pictures.picture("a", load("a"), () => true)];
    await vi.advanceTimersByTimeAsync(0);
    expect(await Promise.all(twice)).toEqual(["pic:a", "pic:a"]);
    expect(await pictures.picture("a", load("a"), () => true)).toBe("pic:a");
    expect(reads).toEqual(["a"]);
    // A read picture is known at once, for the render that shows its card.
    expect(pictures.known("a")).toBe("pic:a");

    // Two more push "a" out (only two are kept).
    for (const key of ["b", "c"]) void pictures.picture(key, load(key), () => true);
    expect(pictures.known("b")).toBeUndefined(); // asked, not read yet
    await vi.advanceTimersByTimeAsync(0);
    expect([pictures.known("a"), pictures.known("b"), pictures.known("c")]).toEqual([undefined, "pic:b", "pic:c"]);
    void pictures.picture("a", load("a"), () => true);
    await vi.advanceTimersByTimeAsync(0);
    expect(reads).toEqual(["a", "c", "b", "a"]); // the newest request first

    const failed = pictures.picture("d", load("d", new Error("gone")), () => true);
    const none = pictures.picture("e", load("e", null), () => true);
    await vi.advanceTimersByTimeAsync(0);
    expect([await failed, await none]).toEqual([null, null]);
    expect([pictures.known("d"), pictures.known("e")]).toEqual([undefined, undefined]);
    void pictures.picture("d", load("d"), () => true);
    void pictures.picture("e", load("e"), () => true);
    await vi.advanceTimersByTimeAsync(0);
    expect(reads.slice(-4)).toEqual(["e", "d", "e", "d"]);
  });
});
