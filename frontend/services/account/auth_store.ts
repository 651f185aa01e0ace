// Who is signed in, read by the whole interface. Memory only: the session
// itself is kept by the account client.
import type { Session, User } from "@supabase/supabase-js";
import { createStore } from "zustand/vanilla";
import type { Profile, SubscriptionRow } from "./account_client";

export interface Usage {
  availableCredits: number;
  totalCredits: number;
}

export interface AuthData {
  user: User | null;
  session: Session | null;
  profile: Profile | null;
  subscription: SubscriptionRow | null;
  usage: Usage | null;
  isLoading: boolean;
  isAuthenticated: boolean;
  /** Shown on the sign-in screen: why the last session ended, when the user did not end it. */
  notice: string | null;
}

export interface AuthState extends AuthData {
  setSession(session: Session | null): void;
  setUser(user: User | null): void;
  setProfile(profile: Profile | null): void;
  setSubscription(subscription: SubscriptionRow | null): void;
  setUsage(usage: Usage | null): void;
  setLoading(isLoading: boolean): void;
  setNotice(notice: string | null): void;
  reset(): void;
}

const initial: AuthData = {
  user: null,
  session: null,
  profile: null,
  subscription: null,
  usage: null,
  isLoading: true,
  isAuthenticated: false,
  notice: null,
};

export function createAuthStore() {
  return createStore<AuthState>()((set) => ({
    ...initial,
    setSession: (session) => set({ session, isAuthenticated: session !== null }),
    setUser: (user) => set({ user }),
    setProfile: (profile) => set({ profile }),
    setSubscription: (subscription) => set({ subscription }),
    setUsage: (usage) => set({ usage }),
    setLoading: (isLoading) => set({ isLoading }),
    setNotice: (notice) => set({ notice }),
    reset: () => set({ ...initial, isLoading: false }),
  }));
}

export type AuthStore = ReturnType<typeof createAuthStore>;
