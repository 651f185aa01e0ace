// Entry point: builds the services over the native platform, starts the
// account bootstrap and the update check, and mounts the application.
import "./styles.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { toast } from "sonner";
import { createAccountClient, createServices, loadAppSettings, nativePlatform, ServicesProvider } from "../services";
import { unavailableAccount } from "../services/account/unavailable_account";
import { createAppServices } from "../services/app_services";
import { App } from "./app";
import { AppServicesProvider } from "./app_context";
import { suppressContextMenu } from "./context_menu";

const platform = nativePlatform();
const services = createServices(platform);
services.appShell.installDragRegions();
// Without its settings the program still shows the sign-in screen; its
// addresses then lead nowhere and sign-in reports the failure.
const settings = await loadAppSettings().catch((error: unknown) => {
  console.error("Failed to load settings:", error);
  return {
    accountUrl: "https://account.tessaline.invalid",
    accountKey: "",
    backendUrl: "https://api.tessaline.invalid",
    websiteUrl: "https://www.tessaline.invalid",
  };
});
function accountFor(config: typeof settings) {
  try {
    return createAccountClient(config);
  } catch (error) {
    console.error("Account service is not configured:", error);
    return unavailableAccount("The account service is not configured in this build");
  }
}

const app = createAppServices({
  services,
  platform,
  account: accountFor(settings),
  settings,
  toaster: {
    error: (title, description) => void toast.error(title, { description }),
    success: (title, description) => void toast.success(title, { description }),
  },
});
void app.auth.bootstrap();
void app.updates.checkAtStart();
suppressContextMenu();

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
