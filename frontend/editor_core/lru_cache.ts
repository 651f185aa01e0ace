/**
 * Map with a size bound: a read moves the entry to the newest place and
 * inserting a new key into a full map drops the oldest. An optional byte
 * budget bounds the entries' total weight as well.
 */
export class LruCache<K, V> {
  private map = new Map<K, V>();
  private weights = new Map<K, number>();
  private totalWeight = 0;

  constructor(
    private readonly capacity: number,
    private readonly maxWeight = Infinity,
    private readonly weigh: (value: V) => number = () => 0,
  ) {}

  get size(): number {
    return this.map.size;
  }

  get weight(): number {
    return this.totalWeight;
  }

  has(key: K): boolean {
    return this.map.has(key);
  }

  get(key: K): V | undefined {
    if (!this.map.has(key)) return undefined;
    const value = this.map.get(key) as V;
    this.map.delete(key);
    this.map.set(key, value);
    return value;
  }

  set(key: K, value: V): void {
    this.delete(key);
    const w = this.weigh(value);
    this.map.set(key, value);
    this.weights.set(key, w);
    this.totalWeight += w;
    while (this.map.size > this.capacity || (this.totalWeight > this.maxWeight && this.map.size > 1)) {
      const oldest = this.map.keys().next().value as K;
      this.delete(oldest);
    }
  }

  delete(key: K): boolean {
    if (!this.map.has(key)) return false;
    this.totalWeight -= this.weights.get(key) ?? 0;
    this.weights.delete(key);
    return this.map.delete(key);
  }

  /** Drops every entry whose key passes the test. */
  deleteWhere(test: (key: K, value: V) => boolean): void {
    for (const [key, value] of [...this.map]) if (test(key, value)) this.delete(key);
  }

  keys(): K[] {
    return [...this.map.keys()];
  }

  clear(): void {
    this.map.clear();
    this.weights.clear();
    this.totalWeight = 0;
  }
}
