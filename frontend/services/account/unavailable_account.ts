// The account port of a program built without a usable account service: nobody
// is signed in, and every sign-in attempt answers why.
import type { AccountPort } from "./auth_service";

export function unavailableAccount(reason: string): AccountPort {
  const refused = async () => ({ user: null, session: null, error: reason });
  return {
    getSession: async () => null,
    onAuthStateChange: () => () => undefined,
    signInWithPassword: refused,
    signUp: refused,
    googleSignInUrl: async () => ({ url: null as unknown as string, error: reason }),
    exchangeCode: async () => reason,
    signOut: async () => null,
    fetchProfile: async () => null,
    fetchSubscription: async () => null,
  };
}
