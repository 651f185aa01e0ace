// What the application frame needs from the services. Screens import further
// services from their own modules, so the start page loads no more than this.
export { createServices, type Services } from "./services";
export { ServicesProvider, useServices } from "./context";
export { CommandError, nativePlatform, type Platform } from "../platform";
export type * from "../platform/commands";
