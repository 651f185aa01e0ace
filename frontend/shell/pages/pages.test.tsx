import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { MemoryRouter, Route, Routes, useParams } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createProject, serializeProject } from "../../services/storage/project_record";
import { createTestApp, fakeAccount, fakeSession, renderWithApp, resetEditorCore } from "../../test/fake_app";
import { cardPictures } from "../../services/library/card_pictures";
import { listedSummary } from "../../test/fake_platform";
import { ProfileMenu } from "../account/profile_menu";
import { DeleteDialog } from "../library/library_dialogs";
import { UpdateButton } from "../update_button";
import AuthPage from "./auth_page";
import ProjectsPage from "./projects_page";

// Screens render through user events; a busy machine needs more than the default 5 s.
vi.setConfig({ testTimeout: 60_000 });
configure({ asyncUtilTimeout: 20_000 });

afterEach(() => {
  resetEditorCore();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const inRouter = (node: React.ReactNode) => <MemoryRouter>{node}</MemoryRouter>;

/** The library screen over these stored records, each card's picture read from its record. */
async function openLibrary(records: ReturnType<typeof serializeProject>[]) {
  const t = createTestApp((command, args) => {
    if (command === "load_project_summaries") return records.map(listedSummary);
    if (command === "load_project_thumbnail")
      return records.find((r) => r.metadata.id === args.projectId)?.metadata.thumbnail ?? null;
    return null;
  }, fakeAccount(fakeSession()));
  await t.app.auth.bootstrap();
  renderWithApp(t, inRouter(<ProjectsPage />));
  return t;
}

describe("sign-in screen", () => {
  it("validates, stores the remember flag and shows the service's error", async () => {
    const account = fakeAccount();
    const signIn = vi.fn(async () => ({ user: null, error: "Invalid login credentials" }));
    account.signInWithPassword = signIn;
    const t = createTestApp(() => null, account);
    t.storage.set("tessaline.auth.last-email", "last@example.test");
    renderWithApp(t, inRouter(<AuthPage />));
    const user = userEvent.setup();
    const email = screen.getByLabelText("Email") as HTMLInputElement;
    expect(email.value).toBe("last@example.test");
    await user.clear(email);
    await user.type(email, "not-an-email");
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    expect(await screen.findByText("Please enter a valid email")).toBeTruthy();
    expect(screen.getByText("Password is required")).toBeTruthy();
    expect(signIn).not.toHaveBeenCalled();

    await user.clear(email);
    await user.type(email, "ann@example.test");
    await user.type(screen.getByLabelText("Password"), "wrong");
    await user.click(screen.getByLabelText("Remember me"));
    await user.click(screen.getByRole("button", { name: "Sign in" }));
    expect(await screen.findByRole("alert")).toHaveProperty("textContent", "Invalid login credentials");
    expect(signIn).toHaveBeenCalledWith("ann@example.test", "wrong");
    expect(t.storage.get("tessaline.auth.remember-session")).toBe("false");
  });

  it("sign-up checks every field and then asks to confirm the e-mail", async () => {
    const account = fakeAccount();
    const signUp = vi.fn(async () => ({ user: null, session: null, error: null }));
    account.signUp = signUp;
    renderWithApp(
      createTestApp(() => null, account),
      inRouter(<AuthPage />),
    );
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "Sign up" }));
    expect(screen.getByRole("heading", { name: "Create your account" })).toBeTruthy();
    await user.type(screen.getByLabelText("Password"), "short");
    await user.type(screen.getByLabelText("Confirm password"), "other");
    await user.click(screen.getByRole("button", { name: "Create account" }));
    for (const text of ["Name is required", "Please enter a valid email", "Password must be at least 8 characters"])
      expect(await screen.findByText(text)).toBeTruthy();
    await user.type(screen.getByLabelText("Name"), "Ann Lee");
    await user.type(screen.getByLabelText("Email"), "ann@example.test");
    await user.clear(screen.getByLabelText("Password"));
    await user.type(screen.getByLabelText("Password"), "long enough");
    await user.click(screen.getByRole("button", { name: "Create account" }));
    expect(await screen.findByText("Passwords don't match")).toBeTruthy();
    await user.clear(screen.getByLabelText("Confirm password"));
    await user.type(screen.getByLabelText("Confirm password"), "long enough");
    await user.click(screen.getByRole("button", { name: "Create account" }));
    expect(await screen.findByText("Check your inbox")).toBeTruthy();
    expect(signUp).toHaveBeenCalledWith("ann@example.test", "long enough", "Ann Lee");
  });
});

describe("header widgets", () => {
  it("the profile button names the credits; the menu shows plan and credits", async () => {
    const t = createTestApp(() => null, fakeAccount(fakeSession()));
    await t.app.auth.bootstrap();
    act(() => t.app.authStore.getState().setUsage({ availableCredits: 25, totalCredits: 100 }));
    renderWithApp(t, inRouter(<ProfileMenu />));
    const button = screen.getByRole("button", { name: "Open profile menu, 25% credits remaining" });
    expect(screen.getByTestId("initials").textContent).toBe("AN");
    fireEvent.pointerDown(button, { button: 0, ctrlKey: false, pointerType: "mouse" });
    expect(await screen.findByText("Free plan")).toBeTruthy();
    expect(screen.getByText("25 / 100 credits")).toBeTruthy();
  });

  it("a failed install keeps the button with its version", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const t = createTestApp();
    const release = {
      rid: 1,
      version: "1.6.0",
      currentVersion: "1.5.1",
      date: null,
      body: null,
      rawJson: {},
      downloadAndInstall: async () => {
        throw new Error("signature verification failed");
      },
    };
    (t.platform as { updater: unknown }).updater = { check: async () => release };
    await t.app.updates.checkAtStart();
    renderWithApp(t, <UpdateButton />);
    const button = screen.getByRole("button", { name: "Update v1.6.0" });
    await userEvent.setup().click(button);
    await waitFor(() => expect(t.app.updates.store.getState().status).toBe("error"));
    expect(screen.getByRole("button", { name: "Update v1.6.0" })).toHaveProperty("disabled", false);
    expect(t.toasts).toContain("Update failed. Please try again later.");
  });
});

describe("library screen", () => {
  it("shows folders and projects, status badges, and blocks opening a queued project", async () => {
    const trip = { id: "f1", name: "Trips", createdAt: "2025-01-05T00:00:00Z", updatedAt: "2025-01-05T00:00:00Z" };
    const done = createProject({ name: "done.mp4" }, new Date("2025-01-05T10:00:00Z"));
    done.metadata.duration = 72;
    done.metadata.thumbnail = "data:image/jpeg;base64,/9j/";
    const queued = createProject({ name: "queued.mov" }, new Date("2025-01-06T10:00:00Z"));
    const inFolder = createProject({ name: "beach", folderId: "f1" });
    const records = [done, queued, inFolder].map((p) => JSON.parse(JSON.stringify(serializeProject(p))));
    const t = createTestApp((command, args) => {
      if (command === "load_project_summaries") return records.map(listedSummary);
      if (command === "load_project_thumbnail")
        return records.find((r) => r.metadata.id === args.projectId)?.metadata.thumbnail ?? null;
      if (command === "load_folders") return [trip];
      return null;
    }, fakeAccount(fakeSession()));
    await t.app.auth.bootstrap();
    t.app.statuses.getState().addProjects([queued.metadata.id]);
    renderWithApp(t, inRouter(<ProjectsPage />));
    expect(await screen.findByText("Trips")).toBeTruthy();
    expect(screen.getByText("1 project · Jan 5, 2025")).toBeTruthy();
    expect(screen.getByText("done")).toBeTruthy();
    expect(screen.getByText("01:12")).toBeTruthy();
    expect(screen.getByText("Queued")).toBeTruthy();
    expect(screen.queryByText("beach")).toBeNull();
    const queuedCard = document.querySelector(`[data-project-id="${queued.metadata.id}"]`)!;
    expect(queuedCard.querySelector("a")).toBeNull();
    const doneCard = document.querySelector(`[data-project-id="${done.metadata.id}"]`)!;
    expect(doneCard.querySelector("a")?.getAttribute("href")).toBe(`/editor/${done.metadata.id}`);
    // The listing carries no picture: the card reads its own, and only a card with one asks.
    await waitFor(() => expect(doneCard.querySelector("img")?.getAttribute("src")).toBe(done.metadata.thumbnail));
    const asked = t.platform.calls.filter((c) => c.command === "load_project_thumbnail").map((c) => c.args.projectId);
    expect(asked).toEqual([done.metadata.id]);
    expect(queuedCard.querySelector("img")).toBeNull();

    await userEvent.setup().click(screen.getByText("Trips"));
    expect(await screen.findByText("beach")).toBeTruthy();
    expect(screen.queryByText("Trips")).toBeTruthy(); // the breadcrumb names the folder
    expect(screen.queryByText("done")).toBeNull();
    await userEvent.setup().click(screen.getByRole("button", { name: "All projects" }));
    expect(await screen.findByText("done")).toBeTruthy();
  });

  it("a search shows other projects in the same card elements, with their pictures' elements and menus closed", async () => {
    const names = ["Beach day", "Beach night", "Office"];
    const projects = names.map((name, i) => {
      const project = createProject({ name }, new Date(`2025-01-0${i + 1}T10:00:00Z`));
      project.metadata.thumbnail = `data:image/jpeg;base64,${i}`;
      return project;
    });
    const records = projects.map((p) => JSON.parse(JSON.stringify(serializeProject(p))));
    const t = await openLibrary(records);
    const cards = () => [...document.querySelectorAll<HTMLElement>("[data-project-id]")];
    const shown = () => cards().map((c) => [c.querySelector("div.truncate")?.textContent, c.querySelector("img")?.src]);
    const listing = (list: string[]) => list.map((name) => [name, `data:image/jpeg;base64,${names.indexOf(name)}`]);
    await waitFor(() => expect(shown()).toEqual(listing(["Office", "Beach night", "Beach day"])));
    const reads = () => t.platform.calls.filter((c) => c.command === "load_project_thumbnail").length;
    const [elements, readsBefore] = [cards(), reads()];
    const pictureOf = new Map(
      cards().map((c) => [c.querySelector("div.truncate")?.textContent, c.querySelector("img")]),
    );
    fireEvent.pointerDown(within(elements[0]).getByRole("button", { name: "Project menu" }), { button: 0 });
    expect(await screen.findByText("Rename")).toBeTruthy();

    const search = screen.getByPlaceholderText("Search...");
    for (const [query, listed] of [
      ["beach", ["Beach night", "Beach day"]],
      ["", ["Office", "Beach night", "Beach day"]],
    ] as const) {
      act(() => void fireEvent.change(search, { target: { value: query } }));
      // In the change's own render, the card elements kept show their new projects, each with its
      // picture's element already loaded (moved, not made again).
      expect(shown().slice(0, 2)).toEqual(listing(listed.slice(0, 2)));
      expect(cards().slice(0, 2)).toEqual(elements.slice(0, 2));
      expect(
        cards()
          .map((c) => c.querySelector("img"))
          .slice(0, 2),
      ).toEqual(listed.slice(0, 2).map((n) => pictureOf.get(n)));
      // The first element shows another project: the menu opened for the one before is closed.
      expect(screen.queryByText("Rename")).toBeNull();
      await waitFor(() => expect(shown()).toEqual(listing([...listed])));
    }
    expect(reads()).toBe(readsBefore);
  });

  it("puts a new picture into its card only once decoded, and a picture that fails to decode as it is", async () => {
    const projects = ["Decoded", "Broken"].map((name, i) => {
      const project = createProject({ name }, new Date(`2025-02-0${i + 1}T10:00:00Z`));
      project.metadata.thumbnail = `data:image/jpeg;base64,${name}`;
      return project;
    });
    const records = projects.map((p) => JSON.parse(JSON.stringify(serializeProject(p))));
    // Each picture's decode waits until the test settles it.
    const decodes = new Map<string, { resolve(): void; reject(): void }>();
    const prototype = HTMLImageElement.prototype as { decode?: () => Promise<void> };
    prototype.decode = function (this: HTMLImageElement) {
      return new Promise<void>((resolve, reject) =>
        decodes.set(this.src, { resolve, reject: () => reject(new Error()) }),
      );
    };
    try {
      await openLibrary(records);
      const picture = (name: string) =>
        screen.getByText(name).closest("[data-project-id]")!.querySelector("img")?.getAttribute("src") ?? null;
      await waitFor(() => expect(decodes.size).toBe(2));
      expect([picture("Decoded"), picture("Broken")]).toEqual([null, null]);
      await act(async () => {
        decodes.get("data:image/jpeg;base64,Decoded")!.resolve();
        decodes.get("data:image/jpeg;base64,Broken")!.reject();
      });
      await waitFor(() =>
        expect([picture("Decoded"), picture("Broken")]).toEqual([
          "data:image/jpeg;base64,Decoded",
          "data:image/jpeg;base64,Broken",
        ]),
      );
    } finally {
      delete prototype.decode;
    }
  });

  it("reads a card's picture again at its new width when the card is resized", async () => {
    let boxWidth = 300;
    vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(() => boxWidth);
    const observers: (() => void)[] = [];
    vi.stubGlobal(
      "ResizeObserver",
      class {
        constructor(private readonly changed: () => void) {}
        observe() {
          observers.push(() => this.changed());
        }
        disconnect() {}
      },
    );
    const project = createProject({ name: "Wide" });
    project.metadata.thumbnail = "data:image/jpeg;base64,wide";
    const t = await openLibrary([JSON.parse(JSON.stringify(serializeProject(project)))]);
    const widths = () =>
      t.platform.calls.filter((c) => c.command === "load_project_thumbnail").map((c) => c.args.width);
    expect(await screen.findByText("Wide")).toBeTruthy();
    // Read once laid out; observed at the same width: nothing read again; at another one: read at that width.
    for (const [width, read] of [
      [300, [300]],
      [300, [300]],
      [420, [300, 420]],
    ] as const) {
      boxWidth = width;
      act(() => observers.forEach((changed) => changed()));
      await waitFor(() => expect(widths()).toEqual(read));
    }
  });

  it("renders only the cards its viewport shows, also when the list was read before the screen opened", async () => {
    // A 1000 x 400 scroll box: four columns of cards 208 px apart, two rows in view and two more below.
    for (const [name, size] of [
      ["clientWidth", 1000],
      ["clientHeight", 400],
    ] as const)
      vi.spyOn(HTMLElement.prototype, name, "get").mockImplementation(function (this: HTMLElement) {
        return this.tagName === "SECTION" || this.dataset.view ? size : 0;
      });
    const records = Array.from({ length: 60 }, (_, i) =>
      JSON.parse(JSON.stringify(serializeProject(createProject({ name: `Project ${i}` })))),
    );
    const t = createTestApp(
      (command) => (command === "load_project_summaries" ? records.map(listedSummary) : null),
      fakeAccount(fakeSession()),
    );
    await t.app.auth.bootstrap();
    await t.app.library.loadAllProjects();
    renderWithApp(t, inRouter(<ProjectsPage />));
    expect(document.querySelector("[data-cards]")?.getAttribute("data-cards")).toBe("60");
    // The first cards are the two rows in view, laid out for the box (none for a guessed window);
    // the two rows below follow a frame later.
    expect(document.querySelectorAll("[data-project-id]")).toHaveLength(8);
    await waitFor(() => expect(document.querySelectorAll("[data-project-id]")).toHaveLength(16));
    cleanup();

    // At start the screen waits for the list: its first cards are the ones that stay, none made to go again
    // (each card on screen asks for its picture once it is mounted).
    const pictured = records.map((r) => listedSummary({ ...r, metadata: { ...r.metadata, thumbnail: "data:," } }));
    let answer: (listed: unknown) => void = () => undefined;
    const later = createTestApp(
      (command) => (command === "load_project_summaries" ? new Promise((resolve) => (answer = resolve)) : null),
      fakeAccount(fakeSession()),
    );
    await later.app.auth.bootstrap();
    renderWithApp(later, inRouter(<ProjectsPage />));
    await waitFor(() => expect(document.querySelector("[aria-busy]")).toBeTruthy());
    const asked = vi.spyOn(cardPictures, "picture");
    answer(pictured);
    await waitFor(() => expect(document.querySelectorAll("[data-project-id]")).toHaveLength(16));
    expect(new Set(asked.mock.calls.map(([key]) => key.split("@")[0])).size).toBe(16);
  });

  it("a plain click on a card opens its project; a click with a modifier or another button does not", async () => {
    const project = createProject({ name: "Talk" });
    const record = JSON.parse(JSON.stringify(serializeProject(project)));
    const t = createTestApp(
      (command) => (command === "load_project_summaries" ? [listedSummary(record)] : null),
      fakeAccount(fakeSession()),
    );
    await t.app.auth.bootstrap();
    const Editor = () => <div>editor {useParams().projectId}</div>;
    renderWithApp(
      t,
      <MemoryRouter initialEntries={["/projects"]}>
        <Routes>
          <Route path="/projects" element={<ProjectsPage />} />
          <Route path="/editor/:projectId" element={<Editor />} />
        </Routes>
      </MemoryRouter>,
    );
    const name = await screen.findByText("Talk");
    for (const click of [{ ctrlKey: true }, { shiftKey: true }, { metaKey: true }, { altKey: true }, { button: 1 }]) {
      fireEvent.click(name, click);
      expect(screen.getByText("Talk")).toBeTruthy();
    }
    fireEvent.click(name);
    expect(await screen.findByText(`editor ${project.metadata.id}`)).toBeTruthy();
  });

  it("the folder delete dialog says its projects move to the root, on a Delete folder button", () => {
    render(
      <DeleteDialog open folder names={['folder "Trips"']} onClose={() => undefined} onConfirm={() => undefined} />,
    );
    expect(screen.getByRole("button", { name: "Delete folder" })).toBeTruthy();
    expect(screen.getByText(/Its projects are not deleted: they move to the root/)).toBeTruthy();
    expect(screen.queryByText(/all associated files/)).toBeNull();
  });

  it("greets a new user by first name", async () => {
    const t = createTestApp(
      (command) => (command === "load_project_summaries" ? [] : null),
      fakeAccount(fakeSession("u", "mary.jones@example.test")),
    );
    await t.app.auth.bootstrap();
    renderWithApp(t, inRouter(<ProjectsPage />));
    expect(await screen.findByText("Hi Mary, let's create your first project")).toBeTruthy();
  });
});
