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

function pending(): { promise: Promise<void>; resolve: () => void; done: boolean } {
  const hydration = { promise: Promise.resolve(), resolve: () => undefined, done: false };
  hydration.promise = new Promise<void>((r) => {
    hydration.resolve = () => {
      hydration.done = true;
      r();
    };
  });
  return hydration;
}

type PersistApi<T> = PersistedStore<T>["persist"] & {
  setOptions(options: { name: string }): void;
  rehydrate(): Promise<void> | void;
};

function makeStore<T, P>(
  storage: StateStorage,
  initializer: StateCreator<T, [], []>,
  options: PersistedStoreOptions<T, P>,
  onHydrated: () => void,
  skipHydration: boolean,
) {
  const persistOptions: PersistOptions<T, P> = {
    name: options.name,
    storage: createJSONStorage<P>(() => storage),
    partialize: options.partialize,
    version: options.version ?? 0,
    migrate: options.migrate as PersistOptions<T, P>["migrate"],
    skipHydration,
    onRehydrateStorage: () => (state) => {
      options.onHydrated?.(state);
      onHydrated();
    },
  };
  return createStore<T>()(persist(initializer, persistOptions)) as unknown as PersistedStore<T> & {
    persist: PersistApi<T>;
  };
}

export function createPersistedStore<T, P = T>(
  preferences: Preferences,
  initializer: StateCreator<T, [], []>,
  options: PersistedStoreOptions<T, P>,
): PersistedStore<T> {
  const hydration = pending();
  const store = makeStore(preferenceStorage(preferences), initializer, options, hydration.resolve, false);
  store.hydrated = hydration.promise;
  return store;
}

/** The preference name of a user's own entry of a store. */
export const userEntryName = (userId: string, name: string) => `user:${userId}:${name}`;

export type UserScopedStore<T> = PersistedStore<T> & {
  /**
   * Switches the store to a user's entry ("tessaline:user:<id>:<name>"), or to
   * none: the state goes back to its defaults first and nothing is written
   * while no user is set, so one user's state never reaches another's entry.
   * `hydrated` resolves once a user's entry is merged (a wait begun while
   * nobody is signed in ends with the next user's).
   */
  setUser(userId: string | null): Promise<void>;
};

export interface UserScopedStoreOptions<T, P> extends PersistedStoreOptions<T, P> {
  /** Runs before the user's entry is read: moves what the shared entry holds of this user into it. */
  claimShared?(userId: string): Promise<void>;
}

/** A persisted store kept per signed-in user; it reads nothing until a user is set. */
export function createUserScopedStore<T, P = T>(
  preferences: Preferences,
  initializer: StateCreator<T, [], []>,
  options: UserScopedStoreOptions<T, P>,
): UserScopedStore<T> {
  const base = preferenceStorage(preferences);
  let userId: string | null = null;
  let hydration = pending();
  const storage: StateStorage = {
    getItem: (name) => (userId ? base.getItem(name) : null),
    setItem: (name, value) => (userId ? base.setItem(name, value) : undefined),
    removeItem: (name) => (userId ? base.removeItem(name) : undefined),
  };
  const store = makeStore(storage, initializer, options, () => hydration.resolve(), true) as UserScopedStore<T> & {
    persist: PersistApi<T>;
  };
  const defaults = store.getState();
  store.hydrated = hydration.promise;
  let switching: Promise<void> = Promise.resolve();
  let target: string | null = null;
  store.setUser = (next) => {
    if (next === target) return switching;
    target = next;
    userId = null;
    store.setState(defaults, true);
    if (hydration.done) hydration = pending();
    store.hydrated = hydration.promise;
    const settle = hydration;
    const previous = switching;
    switching = (async () => {
      // A read of the previous user's entry may land after the reset above.
      await previous;
      if (target !== next) return;
      userId = null;
      store.setState(defaults, true);
      if (!next) return;
      await options
        .claimShared?.(next)
        .catch((error: unknown) => console.error(`Failed to move the shared "${options.name}" entry:`, error));
      if (target !== next) return;
      store.persist.setOptions({ name: userEntryName(next, options.name) });
      userId = next;
      await store.persist.rehydrate();
      settle.resolve();
    })();
    return switching;
  };
  return store;
}
