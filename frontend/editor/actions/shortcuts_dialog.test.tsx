import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { toast } from "sonner";
import { createTestApp, renderWithApp } from "../../test/fake_app";
import { keybindingStore } from "./keybinding_store";
import { ShortcutsDialog } from "./shortcuts_dialog";

vi.mock("sonner", () => ({ toast: { error: vi.fn() } }));

function renderDialog() {
  const test = createTestApp();
  renderWithApp(test, <ShortcutsDialog open onOpenChange={() => {}} />);
  return keybindingStore(test.app.services.preferences);
}

const muteRow = () => screen.getByText("Mute/unmute audio").parentElement as HTMLElement;
const keyDown = (key: string, code: string) => fireEvent.keyDown(document.body, { key, code });

describe("shortcuts dialog", () => {
  it("records a key for a row: a conflict is refused with a toast, a free key replaces the row's key", async () => {
    const store = renderDialog();
    await act(() => store.hydrated);
    expect(screen.getByRole("heading", { name: "PLAYBACK" })).toBeTruthy();
    expect(screen.queryByText("Stop playback")).toBeNull();

    fireEvent.click(within(muteRow()).getByTitle("Click to edit shortcut"));
    expect(within(muteRow()).getByTitle("Press any key combination...")).toBeTruthy();
    expect(store.getState().isRecording).toBe(true);
    keyDown("Escape", "Escape");
    expect(store.getState().isRecording).toBe(true);
    keyDown("k", "KeyK");
    expect(toast.error).toHaveBeenCalledWith('Key "k" is already bound to "toggle-play"');
    expect(store.getState().isRecording).toBe(false);
    expect(store.getState().keybindings.m).toBe("toggle-mute");

    fireEvent.click(within(muteRow()).getByTitle("Click to edit shortcut"));
    keyDown("x", "KeyX");
    expect(store.getState().getKeybindingsForAction("toggle-mute")).toEqual(["x"]);
    expect(within(muteRow()).getByText("x")).toBeTruthy();

    fireEvent.click(within(muteRow()).getByTitle("Click to edit shortcut"));
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    fireEvent.click(document.body);
    expect(store.getState().isRecording).toBe(false);
    keyDown("y", "KeyY");
    expect(store.getState().getKeybindingsForAction("toggle-mute")).toEqual(["x"]);

    fireEvent.click(screen.getByText("Reset to default"));
    expect(store.getState().keybindings.m).toBe("toggle-mute");
  });
});
