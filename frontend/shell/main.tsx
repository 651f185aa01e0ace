// Entry point: builds the services over the native platform, starts the
// account bootstrap and the update check, and mounts the application.
import "./styles.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { toast } from "sonner";
import { createServices, loadAppSettings, nativePlatform, ServicesProvider, UNSET_SETTINGS } from "../services";
import { createAppServices } from "../services/app_services";
import { App } from "./app";
import { loadProjectsPage } from "./routes";
import { suppressContextMenu } from "./context_menu";

// The start-up figures time the start bundle and the settings read from these marks.
performance.mark?.("tessaline-bundle");
suppressContextMenu();
// The addresses come from the program's /settings.json before anything can
// sign in; without them the services keep addresses that lead nowhere.
const settings = await loadAppSettings().catch((error: unknown) => {
  console.error("Failed to load settings:", error);
  return UNSET_SETTINGS;
});
performance.mark?.("tessaline-settings");
const platform = nativePlatform();
const services = createServices(platform, { settings });
services.appShell.installDragRegions();

const app = createAppServices({
  services,
  platform,
  toaster: {
    error: (title, description) => void toast.error(title, { description }),
    success: (title, description) => void toast.success(title, { description }),
    dismissAll: () => void toast.dismiss(),
  },
});
// A signed-in start opens the library: its code loads while the user's storage is scoped, not after.
// Signed out, the start page loads the sign-in screen alone.
const stopWatching = app.authStore.subscribe(({ user }) => {
  if (!user) return;
  stopWatching();
  void loadProjectsPage().catch((error: unknown) => console.error("The library screen failed to load:", error));
});
void app.auth.bootstrap();
void app.updates.checkAtStart();

const root = document.getElementById("root");
if (!root) throw new Error("#root not found in index.html");

createRoot(root).render(
  <StrictMode>
    <ServicesProvider app={app}>
      <App />
    </ServicesProvider>
  </StrictMode>,
);
