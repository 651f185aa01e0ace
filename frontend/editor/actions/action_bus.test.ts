// @vitest-environment node
import { describe, expect, it } from "vitest";
import { KeybindingActionBus } from "./action_bus";

describe("action bus", () => {
  it("calls the handlers in registration order and drops an emptied list", () => {
    const bus = new KeybindingActionBus();
    const calls: string[] = [];
    const first = (args: unknown, source: unknown) => calls.push(`1 ${JSON.stringify(args)} ${source}`);
    const second = () => calls.push("2");
    bus.registerActionHandler("seek-forward", first);
    bus.registerActionHandler("seek-forward", second);
    bus.emitAction("seek-forward", { seconds: 1 }, "keypress");
    bus.emitAction("nobody-listens");
    bus.unregisterActionHandler("seek-forward", first);
    bus.emitAction("seek-forward");
    bus.unregisterActionHandler("seek-forward", second);
    expect(bus.hasHandlers("seek-forward")).toBe(false);
    expect(calls).toEqual(['1 {"seconds":1} keypress', "2", "2"]);
  });
});
