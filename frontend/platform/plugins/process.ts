// The program's own process.
import { invokePlugin } from "../plugin";

/** Starts the program again in place (after an update). */
export async function relaunch(): Promise<void> {
  await invokePlugin("process", "restart");
}
