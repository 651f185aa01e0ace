// What the editor core needs of the platform object: command calls, typed by
// the program's command contract, and native events. The services layer hands
// the real one in; tests pass fakes.
import type { CommandInvoker } from "../platform/commands";

export interface NativeEvent<T> {
  payload: T;
}

export interface NativePort {
  /** A typed command call; its options hand back a raw reply for the next one to be read into. */
  invoke: CommandInvoker;
  listen<T>(event: string, handler: (event: NativeEvent<T>) => void): Promise<() => void>;
}
