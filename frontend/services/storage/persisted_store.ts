// Zustand stores whose persisted part lives in the preferences. A write equal
// to the key's last text is skipped: zustand rewrites the entry on every
// store change, even when the persisted part did not change.
import { createStore, type StateCreator, type StoreApi } from "zustand/vanilla";
import { createJSONStorage, persist, type PersistOptions, type StateStorage } from "zustand/middleware";
import type { Preferences } from "./preferences";

/** The preferences as the asynchronous string storage zustand's persist expects. */
export function preferenceStorage(preferences: Preferences): StateStorage {
  const lastText = new Map<string, string | null>();
  return {
    async getItem(name) {
      const text = await preferences.get(name);
      lastText.set(name, text);
      return text;
    },
    async setItem(name, value) {
      if (lastText.get(name) === value) return;
      lastText.set(name, value);
      await preferences.set(name, value);
    },
    async removeItem(name) {
      lastText.set(name, null);
      await preferences.remove(name);
    },
  };
}

export interface PersistedStoreOptions<T, P> {
  name: string;
  partialize?: (state: T) => P;
  version?: number;
  migrate?: (persisted: unknown, version: number) => P | Promise<P>;
  onHydrated?: (state: T | undefined) => void;
}

export type PersistedStore<T> = StoreApi<T> & {
  persist: { hasHydrated(): boolean; onFinishHydration(fn: (state: T) => void): () => void };
  /** Resolves once the stored entry has been read and merged. */
  hydrated: Promise<void>;
};

export function createPersistedStore<T, P = T>(
  preferences: Preferences,
  initializer: StateCreator<T, [], []>,
  options: PersistedStoreOptions<T, P>,
): PersistedStore<T> {
  let markHydrated: () => void = () => undefined;
  const hydrated = new Promise<void>((resolve) => (markHydrated = resolve));
  const persistOptions: PersistOptions<T, P> = {
    name: options.name,
    storage: createJSONStorage<P>(() => preferenceStorage(preferences)),
    partialize: options.partialize,
    version: options.version ?? 0,
    migrate: options.migrate as PersistOptions<T, P>["migrate"],
    onRehydrateStorage: () => (state) => {
      options.onHydrated?.(state);
      markHydrated();
    },
  };
  const store = createStore<T>()(persist(initializer, persistOptions)) as unknown as PersistedStore<T>;
  store.hydrated = hydrated;
  return store;
}
