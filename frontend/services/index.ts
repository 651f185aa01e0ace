// What the application frame needs from the services. Screens import further
// services from their own modules, so the start page loads no more than this.
export { createServices, type Services, type ServicesOptions } from "./services";
export { ServicesProvider, useAppServices, useAppStore, useManager, useServices } from "./context";
export type { AppServices } from "./app_services";
export { loadAppSettings, UNSET_SETTINGS, type AppSettings } from "./settings/app_settings";
export { CommandError, nativePlatform, type Platform } from "../platform";
export type * from "../platform/commands";
/** The editor core and its services, loaded when the editor asks for them. */
export const loadEditorServices = () => import("./editor");
