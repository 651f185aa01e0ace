// What the editor core needs of the platform object: command calls and
// native events. The services layer hands the real one in; tests pass fakes.

export interface NativeEvent<T> {
  payload: T;
}

export interface InvokeOptions {
  /** A raw reply the caller is done with; a raw answer of the same length may be read into it. */
  reuse?: ArrayBuffer;
}

export interface NativePort {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>, options?: InvokeOptions): Promise<T>;
  listen<T>(event: string, handler: (event: NativeEvent<T>) => void): Promise<() => void>;
}
