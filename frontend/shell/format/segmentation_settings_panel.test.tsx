import { configure, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createSubtitleSegmentationStore, createTestApp, renderWithApp, resetEditorCore } from "../../test/fake_app";
import { CreateProjectDialog } from "../library/create_project_dialog";
import { SegmentationSettingsPanel } from "./segmentation_settings_panel";

vi.setConfig({ testTimeout: 60_000 });
configure({ asyncUtilTimeout: 20_000 });

afterEach(() => resetEditorCore());

const field = (name: string) => screen.getByLabelText(`${name} characters per line`) as HTMLInputElement;

describe("segmentation settings panel", () => {
  it("lists the languages by name with their defaults and clamps or ignores max lines", () => {
    const store = createSubtitleSegmentationStore();
    render(<SegmentationSettingsPanel store={store} />);
    const names = screen.getAllByLabelText(/characters per line$/).map((el) => el.getAttribute("aria-label"));
    expect(names).toHaveLength(21);
    expect(names.slice(0, 3)).toEqual([
      "Arabic characters per line",
      "Burmese characters per line",
      "Chinese characters per line",
    ]);
    expect(field("Japanese").value).toBe("25");
    expect(field("Japanese").closest("label")!.textContent).toContain("default: 25");

    const lines = screen.getByLabelText("Max lines per cue") as HTMLInputElement;
    expect(lines.value).toBe("1");
    fireEvent.change(lines, { target: { value: "2" } });
    expect(store.getState().maxLines).toBe(2);
    fireEvent.change(lines, { target: { value: "" } });
    expect(store.getState().maxLines).toBe(2);
    fireEvent.change(lines, { target: { value: "7" } });
    expect(store.getState().maxLines).toBe(2);
    fireEvent.change(lines, { target: { value: "0" } });
    expect(store.getState().maxLines).toBe(1);
  });

  it("commits a language's characters on leaving or Enter: clamped, unparsed restored, unchanged not stored", async () => {
    const store = createSubtitleSegmentationStore();
    const set = vi.spyOn(store.getState(), "setCharsPerLineOverride");
    render(<SegmentationSettingsPanel store={store} />);
    const user = userEvent.setup();

    await user.clear(field("French"));
    await user.type(field("French"), "99");
    await user.tab();
    expect(store.getState().charsPerLineOverrides).toEqual({ fr: 80 });
    expect(field("French").value).toBe("80");

    await user.clear(field("Korean"));
    await user.type(field("Korean"), "12{Enter}");
    expect(store.getState().charsPerLineOverrides).toEqual({ fr: 80, ko: 12 });

    await user.clear(field("French"));
    await user.tab();
    expect(field("French").value).toBe("80");
    await user.clear(field("Thai"));
    await user.type(field("Thai"), "38");
    await user.tab();
    expect(set).toHaveBeenCalledTimes(2);
    expect(store.getState().charsPerLineOverrides).toEqual({ fr: 80, ko: 12 });
  });
});

describe("create dialog format settings", () => {
  it("opens the panel on the app's segmentation store, where a change is kept", async () => {
    const t = createTestApp();
    t.app.listenDragDrop = async () => () => {};
    renderWithApp(t, <CreateProjectDialog open onClose={() => {}} onCreated={() => {}} />);
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText("Format settings")).toBeTruthy();
    expect(within(dialog).queryByLabelText("Max lines per cue")).toBeNull();
    const user = userEvent.setup();
    const toggle = within(dialog).getByRole("button", { name: "Configure subtitle line and character limits" });
    await user.click(toggle);
    expect(toggle.getAttribute("aria-expanded")).toBe("true");
    fireEvent.change(within(dialog).getByLabelText("Max lines per cue"), { target: { value: "2" } });
    expect(t.app.subtitleStores.segmentation.getState().maxLines).toBe(2);
    expect(t.app.subtitleStores.segmentation.getState().getCharBudget("en")).toBe(84);
  });
});
