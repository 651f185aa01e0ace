// The services' public face; also a build entry with named exports.
export { createServices, type Services } from "./services";
export { ServicesProvider, useServices } from "./context";
export { CommandError, nativePlatform, type Platform } from "../platform";
export type * from "../platform/commands";
export * from "./storage";
export * from "./settings/app_settings";
export * from "./account/account_client";
export * from "./media/media_manager";
export * from "./media/relink_error";
/** The editor core and its services, in a chunk of their own. */
export const loadEditorServices = () => import("./editor");
