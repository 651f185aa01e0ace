// Entry point: builds the services over the native platform and mounts the application.
import "./styles.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { createServices, loadAppSettings, nativePlatform, ServicesProvider, UNSET_SETTINGS } from "../services";
import { App } from "./app";
import { suppressContextMenu } from "./context_menu";

suppressContextMenu();
// The addresses come from the program's /settings.json before anything can
// sign in; without them the services keep addresses that lead nowhere.
const settings = await loadAppSettings().catch((error: unknown) => {
  console.error("Failed to load settings:", error);
  return UNSET_SETTINGS;
});
const services = createServices(nativePlatform(), { settings });
services.appShell.installDragRegions();

const root = document.getElementById("root");
if (!root) throw new Error("#root not found in index.html");

createRoot(root).render(
  <StrictMode>
    <ServicesProvider services={services}>
      <App />
    </ServicesProvider>
  </StrictMode>,
);
