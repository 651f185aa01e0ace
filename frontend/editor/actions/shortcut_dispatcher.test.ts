import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createStore } from "zustand/vanilla";
import { KeybindingActionBus } from "./action_bus";
import { keybindingCreator } from "./keybinding_store";
import { createShortcutDispatcher, ownsKeys } from "./shortcut_dispatcher";

const PAGE = `
  <textarea id="cue"></textarea>
  <div id="timeline" tabindex="0"></div>
  <button id="time" ${Object.entries(ownsKeys("enter", "space"))
    .map(([k, v]) => `${k}="${v}"`)
    .join(" ")}>00:00:01:00</button>
  <div role="menu"><div id="item" role="menuitem" tabindex="-1">Delete cue</div></div>
  <div id="thumb" role="slider" tabindex="0"></div>
  <div role="dialog"><button id="inDialog">Reset to default</button></div>
`;

let emitted: string[];
let store: ReturnType<typeof makeStore>;
let remove: () => void;

const makeStore = () => createStore(keybindingCreator(() => false));

beforeEach(() => {
  document.body.innerHTML = PAGE;
  emitted = [];
  store = makeStore();
  const bus = new KeybindingActionBus();
  for (const name of Object.values(store.getState().keybindings))
    if (!bus.hasHandlers(name))
      bus.registerActionHandler(name, (args, source) =>
        emitted.push(`${name}${args ? JSON.stringify(args) : ""} ${source}`),
      );
  const dispatch = createShortcutDispatcher({ store, bus, focused: () => document.activeElement });
  document.addEventListener("keydown", dispatch, true);
  remove = () => document.removeEventListener("keydown", dispatch, true);
});

afterEach(() => remove());

function press(id: string, key: string, code: string, init: KeyboardEventInit = {}) {
  const element = document.getElementById(id)!;
  element.focus();
  const event = new KeyboardEvent("keydown", { key, code, bubbles: true, cancelable: true, ...init });
  element.dispatchEvent(event);
  return event.defaultPrevented;
}

describe("shortcut dispatcher", () => {
  it.each([
    ["Space on the timeline plays", "timeline", " ", "Space", {}, "toggle-play keypress"],
    ["K on a Russian layout plays", "timeline", "л", "KeyK", {}, "toggle-play keypress"],
    ["Ctrl+Z on the timeline undoes", "timeline", "z", "KeyZ", { ctrlKey: true }, "undo keypress"],
    ["Enter goes to the start", "timeline", "Enter", "Enter", {}, "goto-start keypress"],
    ["L seeks a second", "timeline", "l", "KeyL", {}, 'seek-forward{"seconds":1} keypress'],
    [
      "Shift+Left jumps 5 s",
      "timeline",
      "ArrowLeft",
      "ArrowLeft",
      { shiftKey: true },
      'jump-backward{"seconds":5} keypress',
    ],
    ["K on a key-owning button still plays", "time", "k", "KeyK", {}, "toggle-play keypress"],
  ])("%s", (_, id, key, code, init, action) => {
    expect(press(id, key, code, init)).toBe(true);
    expect(emitted).toEqual([action]);
  });

  it.each([
    ["Space in the cue text", "cue", " ", "Space", {}],
    ["Ctrl+Z in the cue text", "cue", "z", "KeyZ", { ctrlKey: true }],
    ["Escape", "timeline", "Escape", "Escape", {}],
    ["an unbound key", "timeline", "q", "KeyQ", {}],
    ["Enter on the time-code button", "time", "Enter", "Enter", {}],
    ["Space on the time-code button", "time", " ", "Space", {}],
    ["Enter in an open menu", "item", "Enter", "Enter", {}],
    ["Left on a slider", "thumb", "ArrowLeft", "ArrowLeft", {}],
    ["Space in a dialog", "inDialog", " ", "Space", {}],
  ])("leaves %s alone", (_, id, key, code, init) => {
    expect(press(id, key, code, init)).toBe(false);
    expect(emitted).toEqual([]);
  });

  it("is silent while disabled or recording", () => {
    store.getState().disableKeybindings();
    press("timeline", " ", "Space");
    store.getState().enableKeybindings();
    store.getState().setIsRecording(true);
    press("timeline", " ", "Space");
    expect(emitted).toEqual([]);
    store.getState().setIsRecording(false);
    press("timeline", " ", "Space");
    expect(emitted).toEqual(["toggle-play keypress"]);
  });
});
