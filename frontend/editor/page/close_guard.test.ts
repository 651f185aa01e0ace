import { describe, expect, it, vi } from "vitest";
import { CloseGuard, UNSAVED_CHANGES_QUESTION } from "./close_guard";

function guard(options: { dirty: boolean; answer?: boolean; saved?: boolean }) {
  const log: string[] = [];
  let release: () => void = () => {};
  const g = new CloseGuard({
    ask: async (message, o) => {
      log.push(`ask ${message} [${o.okLabel}/${o.cancelLabel}]`);
      await new Promise<void>((r) => (release = r));
      return options.answer ?? false;
    },
    isDirty: () => options.dirty,
    prepareExit: async () => {
      log.push("prepare");
      return options.saved ?? true;
    },
    commitFocused: async () => void log.push("blur"),
    remove: () => void log.push("remove"),
    closeWindow: async () => void log.push("close"),
  });
  return { g, log, release: () => release() };
}

const request = () => ({ preventDefault: vi.fn() });

describe("close guard", () => {
  it.each([
    ["clean: saves and closes", { dirty: false }, ["blur", "prepare", "remove", "close"]],
    ["dirty, Stay: stays", { dirty: true, answer: false }, ["blur", "ask", "—"]],
    ["dirty, Exit: saves and closes", { dirty: true, answer: true }, ["blur", "ask", "prepare", "remove", "close"]],
    ["a failed save keeps the window open", { dirty: true, answer: true, saved: false }, ["blur", "ask", "prepare"]],
  ])("%s", async (_name, options, expected) => {
    const { g, log, release } = guard(options);
    const event = request();
    const handled = g.onCloseRequested(event);
    await vi.waitFor(() => expect(log.length).toBeGreaterThan(0));
    await new Promise((r) => setTimeout(r, 0));
    release();
    await handled;
    expect(event.preventDefault).toHaveBeenCalled();
    const steps = log.map((l) => (l.startsWith("ask") ? "ask" : l));
    expect(steps).toEqual(expected.filter((s) => s !== "—"));
    if (options.dirty) expect(log[1]).toBe(`ask ${UNSAVED_CHANGES_QUESTION} [Exit/Stay]`);
  });

  it("lets a second close through while the first is still asking", async () => {
    const { g, release } = guard({ dirty: true, answer: false });
    const first = g.onCloseRequested(request());
    await new Promise((r) => setTimeout(r, 0));
    const second = request();
    await g.onCloseRequested(second);
    expect(second.preventDefault).not.toHaveBeenCalled();
    release();
    await first;
    // Handled: the next request is intercepted again.
    const third = request();
    void g.onCloseRequested(third);
    expect(third.preventDefault).toHaveBeenCalled();
  });
});
