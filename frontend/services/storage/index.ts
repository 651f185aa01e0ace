// Projects, media records, folders and preferences.
export * from "./project_types";
export * from "./project_record";
export * from "./migrations";
export * from "./media_record";
export * from "./media_storage";
export * from "./file_descriptors";
export * from "./preferences";
export * from "./persisted_store";
export * from "./storage_service";
export { newId } from "../../editor_core/ids";
