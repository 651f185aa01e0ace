// Entry point: builds the services over the native platform, starts the
// account bootstrap and the update check, and mounts the application.
import "./styles.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { toast } from "sonner";
import { createServices, loadAppSettings, nativePlatform, ServicesProvider, UNSET_SETTINGS } from "../services";
import { unavailableAccount } from "../services/account/unavailable_account";
import { createAppServices } from "../services/app_services";
import { App } from "./app";
import { AppServicesProvider } from "./app_context";
import { suppressContextMenu } from "./context_menu";

suppressContextMenu();
// The addresses come from the program's /settings.json before anything can
// sign in; without them the services keep addresses that lead nowhere.
const settings = await loadAppSettings().catch((error: unknown) => {
  console.error("Failed to load settings:", error);
  return UNSET_SETTINGS;
});
const platform = nativePlatform();
const services = createServices(platform, { settings });
services.appShell.installDragRegions();

function account() {
  try {
    return services.account;
  } catch (error) {
    // A build without an account key still shows the sign-in screen.
    console.error("Account service is not configured:", error);
    return unavailableAccount("The account service is not configured in this build");
  }
}

const app = createAppServices({
  services,
  platform,
  account: account(),
  settings,
  toaster: {
    error: (title, description) => void toast.error(title, { description }),
    success: (title, description) => void toast.success(title, { description }),
  },
});
// New projects are transcribed by the subtitle pipeline; its poller applies
// the result when the job finishes.
app.setSubtitleGenerator(async (request) => {
  await services.subtitles.startSubtitleGeneration(request);
});
// The library's "Retry translation" asks the pipeline again for the failed groups.
app.setTranslationRetry((projectId) => services.subtitles.retryFailedTranslation(projectId));
void app.auth.bootstrap();
void app.updates.checkAtStart();

const root = document.getElementById("root");
if (!root) throw new Error("#root not found in index.html");

createRoot(root).render(
  <StrictMode>
    <ServicesProvider services={services}>
      <AppServicesProvider app={app}>
        <App />
      </AppServicesProvider>
    </ServicesProvider>
  </StrictMode>,
);
