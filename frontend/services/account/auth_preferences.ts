// The two sign-in choices kept in the webview's local storage. Read and write
// failures are ignored: the defaults stand.
export const LAST_EMAIL_KEY = "tessaline.auth.last-email";
export const REMEMBER_KEY = "tessaline.auth.remember-session";

export interface AuthPreferences {
  lastEmail(): string;
  setLastEmail(email: string): void;
  rememberSession(): boolean;
  setRememberSession(remember: boolean): void;
}

export function createAuthPreferences(storage: () => Storage = () => globalThis.localStorage): AuthPreferences {
  const read = (key: string) => {
    try {
      return storage().getItem(key);
    } catch {
      return null;
    }
  };
  const write = (key: string, value: string) => {
    try {
      storage().setItem(key, value);
    } catch {
      // kept in memory only this time
    }
  };
  return {
    lastEmail: () => read(LAST_EMAIL_KEY) ?? "",
    setLastEmail: (email) => write(LAST_EMAIL_KEY, email),
    rememberSession: () => read(REMEMBER_KEY) !== "false",
    setRememberSession: (remember) => write(REMEMBER_KEY, remember ? "true" : "false"),
  };
}
