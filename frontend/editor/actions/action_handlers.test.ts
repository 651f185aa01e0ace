import { describe, expect, it } from "vitest";
import { createStore } from "zustand/vanilla";
import { KeybindingActionBus } from "./action_bus";
import { registerEditorActionHandlers, watchPlaybackStart } from "./action_handlers";
import { keybindingCreator } from "./keybinding_store";
import { createShortcutDispatcher } from "./shortcut_dispatcher";
import { openProject } from "./testing";

describe("editor action handlers", () => {
  it("answers a key and a button alike, on the latest context, until removed", () => {
    const bus = new KeybindingActionBus();
    let { core, context } = openProject();
    const unregister = registerEditorActionHandlers(bus, () => context);
    const dispatch = createShortcutDispatcher({
      store: createStore(keybindingCreator(() => false)),
      bus,
      focused: () => document.body,
    });
    core.playback.seek({ time: 3 });
    dispatch(new KeyboardEvent("keydown", { key: "ArrowLeft", code: "ArrowLeft", shiftKey: true }));
    expect(core.playback.currentTime).toBe(0);
    bus.emitAction("jump-forward");
    expect(core.playback.currentTime).toBe(5);
    bus.emitAction("seek-backward", { seconds: 2 });
    expect(core.playback.currentTime).toBe(3);

    ({ core, context } = openProject());
    bus.emitAction("goto-end");
    expect(core.playback.currentTime).toBe(10);
    unregister();
    bus.emitAction("goto-start");
    expect(core.playback.currentTime).toBe(10);
  });

  it("skips a disabled action", () => {
    const bus = new KeybindingActionBus();
    const { core, context } = openProject();
    registerEditorActionHandlers(bus, () => context);
    bus.emitAction("undo");
    bus.emitAction("toggle-elements-muted-selected");
    expect(core.command.canUndo()).toBe(false);
  });

  it.each([
    ["a button loses the focus", "<button>Export</button>", false],
    ["a cue text field keeps it", "<textarea></textarea>", true],
  ])("when playback starts the selection clears and %s", (_, html, keepsFocus) => {
    document.body.innerHTML = html;
    const focused = document.body.firstElementChild as HTMLElement;
    focused.focus();
    const { core } = openProject();
    const unwatch = watchPlaybackStart(core, document);
    core.selection.select({ trackId: "t", elementId: "a" });
    core.playback.play();
    expect(core.selection.selectedElements).toEqual([]);
    expect(document.activeElement === focused).toBe(keepsFocus);
    unwatch();
  });
});
