// Every name of the services, for end-to-end tests that import them from the
// page (a build entry). The page itself imports ./index, the part its frame needs.
export * from "./index";
export * from "./storage";
export * from "./settings/app_settings";
export * from "./account/account_client";
export * from "./media/media_manager";
export * from "./media/relink_error";
export { placeMedia } from "./library/creation_queue";
export { createDubbingService } from "./dubbing";
