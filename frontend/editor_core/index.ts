// The editor core: managers, undo and the playback clock, without React.
export {};
