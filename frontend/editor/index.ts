// The editor's screens.
export {};
