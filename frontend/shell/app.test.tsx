import { act, configure, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createTestApp, fakeAccount, fakeSession, renderWithApp, resetEditorCore } from "../test/fake_app";
import { isTextTarget } from "./context_menu";
import { platformFromUserAgent } from "./platform_info";

function renderApp(platformName: string, maximised = false, signedIn = true) {
  const test = createTestApp(
    (command) => {
      if (command === "get_platform") return platformName;
      if (command === "plugin:window|is_maximized") return maximised;
      if (command === "load_project_summaries") return [];
      return null;
    },
    fakeAccount(signedIn ? fakeSession() : null),
  );
  void test.app.auth.bootstrap();
  renderWithApp(test);
  return test.platform;
}

// Screens render through user events; a busy machine needs more than the default 5 s.
vi.setConfig({ testTimeout: 60_000 });
configure({ asyncUtilTimeout: 20_000 });

afterEach(() => {
  resetEditorCore();
  delete document.body.dataset.ready;
  delete document.body.dataset.windowButtons;
  history.replaceState(null, "", "/");
});

describe("application shell", () => {
  it('sends "/" to "/projects" with the history entry replaced, then marks the page ready', async () => {
    history.replaceState(null, "", "/");
    const before = history.length;
    renderApp("linux");
    await waitFor(() => expect(document.body.dataset.ready).toBe("true"));
    expect(location.pathname).toBe("/projects");
    expect(history.length).toBe(before);
    // Pages are lazy chunks: the first import is transformed on demand.
    expect(await screen.findByText("Create your first project", {}, { timeout: 30_000 })).toBeTruthy();
  });

  it('sends "/" to "/auth" when nobody is signed in', async () => {
    history.replaceState(null, "", "/");
    renderApp("linux", false, false);
    expect(await screen.findByRole("heading", { name: "Welcome back" }, { timeout: 30_000 })).toBeTruthy();
    expect(location.pathname).toBe("/auth");
  });

  it("draws window buttons only on Windows, and Restore once maximised", async () => {
    renderApp("linux");
    await waitFor(() => expect(document.body.dataset.windowButtons).toBe("off"));
    expect(screen.queryByRole("button", { name: "Close" })).toBeNull();

    document.body.innerHTML = "";
    const platform = renderApp("windows", true);
    await waitFor(() => expect(document.body.dataset.windowButtons).toBe("on"));
    expect(await screen.findByRole("button", { name: "Restore" })).toBeTruthy();
    screen.getByRole("button", { name: "Minimize" }).click();
    await act(async () => undefined);
    expect(platform.calls.map((c) => c.command)).toContain("plugin:window|minimize");
  });

  it("falls back to the user agent when the platform query fails", () => {
    const cases: [string, string | null][] = [
      ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "windows"],
      ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "macos"],
      ["Mozilla/5.0 (X11; Linux x86_64)", "linux"],
      ["Mozilla/5.0 (PlayStation)", null],
    ];
    for (const [agent, expected] of cases) expect(platformFromUserAgent(agent), agent).toBe(expected);
  });

  it("keeps the context menu only in text fields", () => {
    document.body.innerHTML = '<input id="i"><textarea id="t"></textarea><div id="d"></div><p id="p"></p>';
    const editable = document.getElementById("p")!;
    Object.defineProperty(editable, "isContentEditable", { value: true });
    expect(isTextTarget(document.getElementById("i"))).toBe(true);
    expect(isTextTarget(document.getElementById("t"))).toBe(true);
    expect(isTextTarget(editable)).toBe(true);
    expect(isTextTarget(document.getElementById("d"))).toBe(false);
  });
});
