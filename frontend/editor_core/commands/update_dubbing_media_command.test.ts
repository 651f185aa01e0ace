import { describe, expect, it } from "vitest";
import { editorWith } from "../testing/editor_harness";
import { UpdateDubbingMediaCommand } from "./update_dubbing_media_command";

describe("UpdateDubbingMediaCommand", () => {
  it("writes the update and puts the entry from before back", () => {
    const { core } = editorWith();
    const first = new UpdateDubbingMediaCommand<{ takes: number }>(core, "m", () => ({ takes: 1 }));
    core.command.execute({ command: first });
    core.command.execute({
      command: new UpdateDubbingMediaCommand<{ takes: number }>(core, "m", (c) => ({ takes: (c?.takes ?? 0) + 1 })),
    });
    expect(core.project.getActive().dubbingData).toEqual({ m: { takes: 2 } });
    core.command.undo();
    expect(core.project.getActive().dubbingData).toEqual({ m: { takes: 1 } });
    core.command.undo();
    expect(core.project.getActive().dubbingData).toEqual({});
  });
});
