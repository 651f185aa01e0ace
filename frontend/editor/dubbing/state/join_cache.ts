// Native joins of cue texts kept by their input texts, so a derivation asks
// again only for the groups whose texts changed.
export class JoinCache {
  private readonly joined = new Map<string, string>();
  private readonly pending = new Set<string>();
  private used = new Set<string>();

  constructor(
    private readonly join: (texts: string[]) => Promise<string>,
    private readonly failure: string,
    private readonly onJoined: () => void,
  ) {}

  /** The joined text once known; null while it is asked for. A failed join reads as "". */
  get(texts: readonly string[]): string | null {
    const key = JSON.stringify(texts);
    this.used.add(key);
    const known = this.joined.get(key);
    if (known !== undefined) return known;
    if (!this.pending.has(key)) {
      this.pending.add(key);
      this.join([...texts])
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
    return null;
  }

  /** Forgets the joins the last derivation did not use. */
  prune(): void {
    for (const key of this.joined.keys()) if (!this.used.has(key)) this.joined.delete(key);
    this.used = new Set();
  }
}
