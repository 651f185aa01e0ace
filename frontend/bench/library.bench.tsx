// @vitest-environment jsdom
// Library figures for 1,000 projects, each beside its anchor from the same run:
//   summaries loaded through the library (real commands) vs the bare records command;
//   first grid render of the library screen vs 1,000 plain divs with the same texts;
//   one search keystroke (filter, sort, re-render) vs the filter and sort alone.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { createElement } from "react";
import { MemoryRouter } from "react-router";
import { performance } from "node:perf_hooks";
import { afterAll, it } from "vitest";
import { EditorCore } from "../editor_core/editor_core";
import { createServices, ServicesProvider } from "../services";
import { createAppServices } from "../services/app_services";
import { visibleProjects } from "../services/library/library_view";
import { createProject } from "../services/storage";
import ProjectsPage from "../shell/pages/projects_page";
import { fakeAccount, fakeSession, memoryLocalStorage, TEST_SETTINGS } from "../test/fake_app";
import { openInvokeSession, type InvokeSession } from "../test/integration/invoke_platform";

let session: InvokeSession | undefined;
afterAll(async () => {
  EditorCore.reset();
  await session?.close();
});

const ms = (v: number) => `${v.toFixed(1)} ms`;

it("prints the library figures", async () => {
  session = await openInvokeSession();
  const services = createServices(session.platform);
  await services.userScope.setCurrentUser("bench");
  await services.userScope.ensureLayout();
  for (let i = 0; i < 1000; i++) {
    const p = createProject({ name: `Project ${i} ${i % 7 === 0 ? "Holiday" : "Talk"}` });
    p.metadata.duration = i;
    await services.storage.saveProject(p);
  }
  const app = createAppServices({
    services,
    platform: session.platform,
    account: fakeAccount(fakeSession("bench")),
    settings: TEST_SETTINGS,
    toaster: { error: () => undefined, success: () => undefined },
    localStorage: () => memoryLocalStorage(),
  });
  await app.auth.bootstrap();

  let t = performance.now();
  await services.commands("load_all_project_records", {});
  const bare = performance.now() - t;
  t = performance.now();
  await app.library.loadAllProjects();
  const loaded = performance.now() - t;
  console.log(`summaries loaded (1000): ${ms(loaded)} (anchor load_all_project_records alone ${ms(bare)})`);

  const summaries = app.library.getSavedProjects();
  t = performance.now();
  const plain = render(
    createElement(
      "div",
      null,
      summaries.map((s) =>
        createElement(
          "div",
          { key: s.id },
          createElement("span", null, s.name),
          createElement("span", null, "Created"),
        ),
      ),
    ),
  );
  const plainMs = performance.now() - t;
  plain.unmount();

  t = performance.now();
  render(
    <ServicesProvider app={app}>
      <MemoryRouter>
        <ProjectsPage />
      </MemoryRouter>
    </ServicesProvider>,
  );
  await screen.findAllByText(/^Project 999 /);
  const firstRender = performance.now() - t;
  console.log(`first grid render (1000 cards): ${ms(firstRender)} (anchor 1000 plain divs ${ms(plainMs)})`);

  const search = screen.getByPlaceholderText("Search...");
  const view = { currentFolderId: null, searchQuery: "h", sortKey: "updatedAt" as const, sortOrder: "desc" as const };
  t = performance.now();
  visibleProjects(summaries, view);
  const filterMs = performance.now() - t;
  t = performance.now();
  act(() => {
    fireEvent.change(search, { target: { value: "h" } });
  });
  const keystroke = performance.now() - t;
  console.log(`one search keystroke: ${ms(keystroke)} (anchor filter and sort alone ${ms(filterMs)})`);
}, 600_000);
