// The signed-in application's services for the screens, and hooks that
// re-render on manager and store changes.
import { useSyncExternalStore, createContext, useContext, type ReactNode } from "react";
import { useStore, type StoreApi } from "zustand";
import type { AppServices } from "../services/app_services";

const AppServicesContext = createContext<AppServices | null>(null);

export function AppServicesProvider({ app, children }: { app: AppServices; children: ReactNode }) {
  return <AppServicesContext.Provider value={app}>{children}</AppServicesContext.Provider>;
}

export function useAppServices(): AppServices {
  const app = useContext(AppServicesContext);
  if (!app) throw new Error("useAppServices outside AppServicesProvider");
  return app;
}

/** A value read from a manager, re-read whenever the manager notifies. */
export function useManager<T>(manager: { subscribe(listener: () => void): () => void }, read: () => T): T {
  return useSyncExternalStore((listener) => manager.subscribe(listener), read);
}

export function useAppStore<S, T>(store: StoreApi<S>, select: (state: S) => T): T {
  return useStore(store, select);
}
