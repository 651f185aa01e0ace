// The user's key map ("tessaline-keybindings"), kept in the preferences.
// Until the stored map arrives the defaults apply; a stored map replaces them
// whole, so a default key missing from it stays unbound.
import type { StateCreator } from "zustand/vanilla";
import { createPersistedStore, type PersistedStore } from "../../services/storage/persisted_store";
import type { Preferences } from "../../services/storage/preferences";
import { isMacLike, platformFromUserAgent } from "../../shell/platform_info";
import { defaultKeyMap, isEditorAction } from "./action_table";
import { keyStringOf, type KeyPress } from "./key_strings";

export type KeyMap = Record<string, string>;

export interface KeybindingConflict {
  key: string;
  existingAction: string;
  newAction: string;
}

export interface KeybindingState {
  keybindings: KeyMap;
  isCustomized: boolean;
  keybindingsEnabled: boolean;
  isRecording: boolean;
  updateKeybinding(key: string, action: string): void;
  removeKeybinding(key: string): void;
  resetToDefaults(): void;
  enableKeybindings(): void;
  disableKeybindings(): void;
  validateKeybinding(key: string, action: string): KeybindingConflict | null;
  setIsRecording(recording: boolean): void;
  getKeybindingsForAction(action: string): string[];
  getKeybindingString(press: KeyPress): string | null;
}

export const KEYBINDINGS_STORE = "tessaline-keybindings";
export const KEYBINDINGS_VERSION = 6;

export function keybindingCreator(isMac: () => boolean): StateCreator<KeybindingState> {
  return (set, get) => ({
    keybindings: defaultKeyMap(),
    isCustomized: false,
    keybindingsEnabled: true,
    isRecording: false,
    updateKeybinding: (key, action) =>
      set({ keybindings: { ...get().keybindings, [key]: action }, isCustomized: true }),
    removeKeybinding: (key) => {
      const { [key]: _removed, ...rest } = get().keybindings;
      set({ keybindings: rest, isCustomized: true });
    },
    resetToDefaults: () => set({ keybindings: defaultKeyMap(), isCustomized: false }),
    // A switch to the state it is in changes nothing: no store notification, no write.
    enableKeybindings: () => void (get().keybindingsEnabled || set({ keybindingsEnabled: true })),
    disableKeybindings: () => void (get().keybindingsEnabled && set({ keybindingsEnabled: false })),
    validateKeybinding: (key, action) => {
      const existingAction = get().keybindings[key];
      return existingAction !== undefined && existingAction !== action
        ? { key, existingAction, newAction: action }
        : null;
    },
    setIsRecording: (isRecording) => void (get().isRecording !== isRecording && set({ isRecording })),
    getKeybindingsForAction: (action) =>
      Object.entries(get().keybindings)
        .filter(([, bound]) => bound === action)
        .map(([key]) => key),
    getKeybindingString: (press) => keyStringOf(press, isMac()),
  });
}

type Persisted = Pick<KeybindingState, "keybindings" | "isCustomized">;

const filterMap = (map: KeyMap, keep: (key: string, action: unknown) => boolean): KeyMap =>
  Object.fromEntries(Object.entries(map).filter(([key, action]) => keep(key, action)));

/** Step n turns a stored state of version n into version n + 1. */
const STEPS: Record<number, (state: Persisted) => Persisted> = {
  2: (state) => state,
  3: (state) => ({ ...state, keybindings: filterMap(state.keybindings, (_, action) => isEditorAction(action)) }),
  4: (state) => ({ ...state, keybindings: filterMap(state.keybindings, (_, action) => action !== "select-all") }),
  5: (state) => ({
    ...state,
    keybindings: filterMap(state.keybindings, (key, action) => !(key === "ctrl+y" && action === "redo")),
  }),
};

/** Brings a stored state of an older version up to the current one. */
export function migrateKeybindings(persisted: unknown, version: number): Persisted {
  const stored = (persisted ?? {}) as Partial<Persisted>;
  const keybindings =
    stored.keybindings && typeof stored.keybindings === "object" && !Array.isArray(stored.keybindings)
      ? stored.keybindings
      : defaultKeyMap();
  let state: Persisted = { keybindings, isCustomized: stored.isCustomized === true };
  for (let v = version; v < KEYBINDINGS_VERSION; v++) state = STEPS[v]?.(state) ?? state;
  return state;
}

/**
 * The preferences as the key map writes them: every change of the store asks
 * for a write, the shortcut switch too (flipped at each opening). A write
 * before the stored map was read is dropped (it would put the defaults over
 * the user's map; the stored map replaces the state as it arrives), and so is
 * the default map while none is stored.
 */
function keyMapPreferences(preferences: Preferences): Preferences {
  let stored: string | null | undefined;
  const isDefaultMap = (text: string) => {
    try {
      const { state } = JSON.parse(text) as { state?: Partial<Persisted> };
      const defaults = defaultKeyMap();
      const map = state?.keybindings ?? {};
      return (
        state?.isCustomized !== true &&
        Object.keys(map).length === Object.keys(defaults).length &&
        Object.entries(defaults).every(([key, action]) => map[key] === action)
      );
    } catch {
      return false;
    }
  };
  return {
    get: async (key) => (stored = await preferences.get(key)),
    set: async (key, value) => {
      if (stored === undefined || (stored === null && isDefaultMap(value))) return;
      stored = value;
      await preferences.set(key, value);
    },
    remove: async (key) => {
      stored = null;
      await preferences.remove(key);
    },
  };
}

const stores = new WeakMap<Preferences, PersistedStore<KeybindingState>>();

const navigatorIsMac = () => typeof navigator !== "undefined" && isMacLike(platformFromUserAgent(navigator.userAgent));

/** The application's one key map over these preferences. */
export function keybindingStore(preferences: Preferences, isMac = navigatorIsMac): PersistedStore<KeybindingState> {
  let store = stores.get(preferences);
  if (!store) {
    store = createPersistedStore<KeybindingState, Persisted>(keyMapPreferences(preferences), keybindingCreator(isMac), {
      name: KEYBINDINGS_STORE,
      version: KEYBINDINGS_VERSION,
      partialize: (s) => ({ keybindings: s.keybindings, isCustomized: s.isCustomized }),
      migrate: migrateKeybindings,
    });
    stores.set(preferences, store);
  }
  return store;
}
