// The services reach screens through one React context: the signed-in
// application's services, which carry the platform-level ones. Tests render
// with services made from a fake platform.
import { createContext, useContext, useSyncExternalStore, type ReactNode } from "react";
import { useStore, type StoreApi } from "zustand";
import type { AppServices } from "./app_services";
import type { Services } from "./services";

const ServicesContext = createContext<AppServices | null>(null);

export function ServicesProvider({ app, children }: { app: AppServices; children: ReactNode }) {
  return <ServicesContext.Provider value={app}>{children}</ServicesContext.Provider>;
}

export function useAppServices(): AppServices {
  const app = useContext(ServicesContext);
  if (!app) throw new Error("useAppServices outside ServicesProvider");
  return app;
}

/** The platform-level services (commands, window, storage). */
export function useServices(): Services {
  return useAppServices().services;
}

/** A value read from a manager, re-read whenever the manager notifies. */
export function useManager<T>(manager: { subscribe(listener: () => void): () => void }, read: () => T): T {
  return useSyncExternalStore((listener) => manager.subscribe(listener), read);
}

export function useAppStore<S, T>(store: StoreApi<S>, select: (state: S) => T): T {
  return useStore(store, select);
}
