// The editing timeline, and the parts the dub mix timeline reuses: geometry
// and zoom rules, the ruler, scroll sync, the visible window and the panel.
export * from "./geometry";
export * from "./zoom";
export * from "./ruler";
export * from "./visible_window";
export * from "./snapping";
export * from "./neighbour_limits";
export * from "./drop_target";
export * from "./resize";
export * from "./pointer_rules";
export * from "./track_toggles";
