// The signed-in application's services over a fake platform and a fake
// account client, for screen and service tests.
import type { AuthChangeEvent, Session } from "@supabase/supabase-js";
import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import type { AccountPort } from "../services/account/auth_service";
import { createAppServices, type AppServices } from "../services/app_services";
import { createServices, ServicesProvider } from "../services";
import { EditorCore } from "../editor_core/editor_core";
import { App } from "../shell/app";
import { fakePlatform, type CommandHandler, type FakePlatform } from "./fake_platform";

export { createSubtitleSegmentationStore } from "../editor_core/stores/subtitle_segmentation";

/** Drops the one editor core a test's application configured. */
export const resetEditorCore = () => EditorCore.reset();

export const TEST_SETTINGS = {
  accountUrl: "https://account.test.invalid",
  accountKey: "anon",
  backendUrl: "https://api.test.invalid/",
  websiteUrl: "https://www.test.invalid",
};

export function fakeSession(id = "user-1", email = "ann@example.test"): Session {
  return {
    access_token: `access-${id}`,
    refresh_token: `refresh-${id}`,
    token_type: "bearer",
    expires_in: 3600,
    user: { id, email, app_metadata: {}, user_metadata: {}, aud: "authenticated", created_at: "" },
  } as Session;
}

export interface FakeAccount extends AccountPort {
  session: Session | null;
  /** Whether the account service refuses the session's token. */
  rejected: boolean;
  emit(event: AuthChangeEvent, session: Session | null): void;
  signOutScopes: string[];
  exchanged: string[];
}

export function fakeAccount(initial: Session | null = null): FakeAccount {
  const listeners = new Set<(event: AuthChangeEvent, session: Session | null) => void>();
  const account: FakeAccount = {
    session: initial,
    rejected: false,
    sessionRejected: async () => account.rejected,
    signOutScopes: [],
    exchanged: [],
    emit: (event, session) => listeners.forEach((l) => l(event, session)),
    getSession: async () => account.session,
    onAuthStateChange: (callback) => {
      listeners.add(callback);
      return () => listeners.delete(callback);
    },
    signInWithPassword: async () => ({ user: null, error: null }),
    signUp: async () => ({ user: null, session: null, error: null }),
    googleSignInUrl: async () => ({ url: "https://account.test.invalid/authorize", error: null }),
    exchangeCode: async (code) => {
      account.exchanged.push(code);
      account.session = fakeSession();
      account.emit("SIGNED_IN", account.session);
      return null;
    },
    signOut: async (scope = "global") => {
      account.signOutScopes.push(scope);
      account.session = null;
      account.emit("SIGNED_OUT", null);
      return null;
    },
    fetchProfile: async () => null,
    fetchSubscription: async () => null,
  };
  return account;
}

export interface TestApp {
  app: AppServices;
  platform: FakePlatform;
  account: FakeAccount;
  toasts: string[];
  storage: Map<string, string>;
}

export function memoryLocalStorage(items = new Map<string, string>()): Storage {
  return {
    get length() {
      return items.size;
    },
    clear: () => items.clear(),
    key: (i) => [...items.keys()][i] ?? null,
    getItem: (k) => items.get(k) ?? null,
    setItem: (k, v) => void items.set(k, String(v)),
    removeItem: (k) => void items.delete(k),
  };
}

export function createTestApp(handler: CommandHandler = () => null, account = fakeAccount()): TestApp {
  const platform = fakePlatform(handler);
  const toasts: string[] = [];
  const storage = new Map<string, string>();
  const app = createAppServices({
    services: createServices(platform),
    platform,
    account,
    settings: TEST_SETTINGS,
    toaster: {
      error: (title, description) => void toasts.push(description ? `${title}: ${description}` : title),
      success: (title) => void toasts.push(title),
    },
    localStorage: () => memoryLocalStorage(storage),
  });
  return { app, platform, account, toasts, storage };
}

export function renderWithApp(test: TestApp, children: ReactNode = <App />) {
  return render(<ServicesProvider app={test.app}>{children}</ServicesProvider>);
}
