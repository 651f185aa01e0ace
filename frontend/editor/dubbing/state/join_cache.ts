// Native joins of cue texts kept by their input texts, so a derivation asks
// again only for the groups whose texts changed. The requests of one
// derivation go out a slice per task, so entering dubbing mode on a large
// project does not post thousands of calls in one task.
const SLICE = 100;

/** The join of texts that the native join leaves as they are: at most one non-empty text, on one line. */
function plainJoin(texts: readonly string[]): string | null {
  const nonEmpty = texts.filter((t) => t !== "");
  if (nonEmpty.length > 1 || nonEmpty.some((t) => t.includes("\n"))) return null;
  return nonEmpty[0] ?? "";
}

export class JoinCache {
  private readonly joined = new Map<string, string>();
  private readonly pending = new Set<string>();
  private readonly queue: { key: string; texts: string[] }[] = [];
  private sending = false;
  private used = new Set<string>();

  constructor(
    private readonly join: (texts: string[]) => Promise<string>,
    private readonly failure: string,
    private readonly onJoined: () => void,
  ) {}

  /** The joined text once known; null while it is asked for. A failed join reads as "". */
  get(texts: readonly string[]): string | null {
    const plain = plainJoin(texts);
    if (plain !== null) return plain;
    const key = JSON.stringify(texts);
    this.used.add(key);
    const known = this.joined.get(key);
    if (known !== undefined) return known;
    if (!this.pending.has(key)) {
      this.pending.add(key);
      this.queue.push({ key, texts: [...texts] });
      this.send();
    }
    return null;
  }

  /** The key a join of these texts is kept under; null for texts joined without asking. */
  keyOf(texts: readonly string[]): string | null {
    return plainJoin(texts) === null ? JSON.stringify(texts) : null;
  }

  /** Keeps a join through the next prune, for a group whose texts were not read again. */
  keep(key: string): void {
    this.used.add(key);
  }

  /** Forgets the joins the last derivation did not use. */
  prune(): void {
    for (const key of this.joined.keys()) if (!this.used.has(key)) this.joined.delete(key);
    this.used = new Set();
  }

  /** The first slice once the derivation that asked is done, then a slice per task. */
  private send(): void {
    if (this.sending) return;
    this.sending = true;
    const next = () => {
      for (const { key, texts } of this.queue.splice(0, SLICE)) this.request(key, texts);
      if (this.queue.length > 0) setTimeout(next, 0);
      else this.sending = false;
    };
    queueMicrotask(next);
  }

  private request(key: string, texts: string[]): void {
    this.join(texts)
      .then(
        (text) => this.joined.set(key, text),
        (error: unknown) => {
          console.error(this.failure, error);
          this.joined.set(key, "");
        },
      )
      .finally(() => {
        this.pending.delete(key);
        this.onJoined();
      });
  }
}

/** Reads joins through a cache, noting the keys read and whether any was still out. */
export function readingJoins(cache: JoinCache) {
  const keys: string[] = [];
  let waiting = false;
  const joined = (texts: readonly string[]): string | null => {
    const key = cache.keyOf(texts);
    if (key !== null) keys.push(key);
    const text = cache.get(texts);
    if (text === null) waiting = true;
    return text;
  };
  return { joined, keys, waiting: () => waiting };
}
