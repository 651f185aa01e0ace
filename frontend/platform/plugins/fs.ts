// File access within the shell's scope: the program's own folders and the
// files the user picked in a dialog.
import { invokePlugin } from "../plugin";

/** Writes UTF-8 text (no byte-order mark) to `path`, replacing its content. */
export async function writeTextFile(path: string, contents: string): Promise<void> {
  await invokePlugin("fs", "write_text_file", { path, contents });
}
