export * as dialog from "./dialog";
export * as fs from "./fs";
export * as opener from "./opener";
export * as deepLink from "./deepLink";
export * as processControl from "./process";
export * as updater from "./updater";
