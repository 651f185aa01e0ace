export * from "./projection";
export * from "./group_commit";
export * from "./group_context";
export * from "./apply_group_text";
export * from "./retranslation";
