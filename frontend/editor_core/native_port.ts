// What the editor core needs of the platform object: command calls and
// native events. The services layer hands the real one in; tests pass fakes.

export interface NativeEvent<T> {
  payload: T;
}

export interface NativePort {
  /**
   * `reuse`: a raw answer the caller is done with; a raw body of the same
   * length may be read into it instead of a fresh buffer.
   */
  invoke<T = unknown>(command: string, args?: Record<string, unknown>, options?: { reuse?: ArrayBuffer }): Promise<T>;
  listen<T>(event: string, handler: (event: NativeEvent<T>) => void): Promise<() => void>;
}
