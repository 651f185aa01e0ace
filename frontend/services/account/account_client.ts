// The one client of the hosted account service, and the calls the interface
// makes of it. Auth answers are reduced to an error message or null; table
// reads to the row or null.
import {
  createClient,
  type AuthChangeEvent,
  type Session,
  type SupabaseClient,
  type SupportedStorage,
} from "@supabase/supabase-js";
import type { AppSettings } from "../settings/app_settings";
import { requireAccountKey } from "./lazy_account";

export interface AccountClientOptions {
  /** Where the session is kept: the webview's local storage unless given. */
  storage?: SupportedStorage;
  /** A WebSocket implementation where the runtime has none (Node 20). */
  webSocket?: unknown;
  realtimeTimeoutMs?: number;
}

export type JobTable = "subtitle_jobs" | "dubbing_jobs";
export type ChannelStatus = "SUBSCRIBED" | "CHANNEL_ERROR" | "TIMED_OUT" | "CLOSED";

export interface Profile {
  display_name?: string | null;
  avatar_url?: string | null;
  [key: string]: unknown;
}

export interface SubscriptionRow {
  plan?: { name: string; display_name: string; features?: unknown; limits?: unknown } | null;
  [key: string]: unknown;
}

export function createAccountClient(settings: AppSettings, options: AccountClientOptions = {}) {
  const client: SupabaseClient = createClient(settings.accountUrl, requireAccountKey(settings), {
    auth: {
      flowType: "pkce",
      autoRefreshToken: true,
      detectSessionInUrl: false,
      persistSession: true,
      storage: options.storage,
    },
    realtime: {
      transport: options.webSocket as never,
      timeout: options.realtimeTimeoutMs,
    },
  });
  const callbackUrl = `${settings.websiteUrl.replace(/\/$/, "")}/auth/callback`;
  const failureText = (error: { message: string } | null) => (error ? error.message : null);

  return {
    client,
    async signUp(email: string, password: string, displayName: string) {
      const { data, error } = await client.auth.signUp({
        email,
        password,
        options: { data: { full_name: displayName }, emailRedirectTo: callbackUrl },
      });
      return { user: data.user, session: data.session, error: failureText(error) };
    },
    async signInWithPassword(email: string, password: string) {
      const { data, error } = await client.auth.signInWithPassword({ email, password });
      return { user: data.user, error: failureText(error) };
    },
    /** The address to open in the system browser for a Google sign-in. */
    async googleSignInUrl() {
      const { data, error } = await client.auth.signInWithOAuth({
        provider: "google",
        options: { redirectTo: callbackUrl, skipBrowserRedirect: true },
      });
      return { url: data.url, error: failureText(error) };
    },
    async exchangeCode(code: string) {
      const { error } = await client.auth.exchangeCodeForSession(code);
      return failureText(error);
    },
    /** "global" ends the user's sessions everywhere; "local" only this device's. */
    async signOut(scope: "global" | "local" = "global") {
      const { error } = await client.auth.signOut({ scope });
      return failureText(error);
    },
    async getSession(): Promise<Session | null> {
      const { data } = await client.auth.getSession();
      return data.session;
    },
    /** Whether the account service refuses the stored session's token (a network failure is no refusal). */
    async sessionRejected(): Promise<boolean> {
      const { error } = await client.auth.getUser();
      if (!error) return false;
      return error.status === 401 || error.status === 403 || error.name === "AuthSessionMissingError";
    },
    onAuthStateChange(callback: (event: AuthChangeEvent, session: Session | null) => void) {
      const { data } = client.auth.onAuthStateChange(callback);
      return () => data.subscription.unsubscribe();
    },
    async fetchProfile(userId: string): Promise<Profile | null> {
      const { data, error } = await client.from("profiles").select("*").eq("id", userId).single();
      if (error) {
        console.error("Failed to fetch profile:", error.message);
        return null;
      }
      return data as Profile;
    },
    async fetchSubscription(userId: string): Promise<SubscriptionRow | null> {
      const { data, error } = await client
        .from("subscriptions")
        .select("*, plan:plans(name, display_name, features, limits)")
        .eq("user_id", userId)
        .order("granted_at", { ascending: false })
        .limit(1)
        .maybeSingle();
      if (error) {
        console.error("Failed to fetch purchase:", error.message);
        return null;
      }
      return (data as SubscriptionRow | null) ?? null;
    },
    /** Follows one job's row; any change calls `onChange`. Returns the removal. */
    followJob(
      table: JobTable,
      jobId: string,
      onChange: () => void,
      onStatus: (status: ChannelStatus) => void = () => undefined,
    ) {
      const prefix = table === "subtitle_jobs" ? "subtitle-job-" : "dubbing-job-";
      const channel = client
        .channel(prefix + jobId)
        .on("postgres_changes", { event: "UPDATE", schema: "public", table, filter: `id=eq.${jobId}` }, () =>
          onChange(),
        )
        .subscribe((status) => onStatus(status as ChannelStatus));
      return () => void client.removeChannel(channel);
    },
  };
}

export type AccountClient = ReturnType<typeof createAccountClient>;
