// What the editor core needs of the platform object: command calls and
// native events. The services layer hands the real one in; tests pass fakes.

export interface NativeEvent<T> {
  payload: T;
}

export interface NativePort {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  listen<T>(event: string, handler: (event: NativeEvent<T>) => void): Promise<() => void>;
}
