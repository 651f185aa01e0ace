// The loopback double of the hosted services: the account service's auth
// (sign-up, password, PKCE, refresh, logout), its profiles and subscriptions
// tables and realtime (Phoenix vsn 2.0.0); the maker's backend under "/api";
// the website's "/auth/callback"; control routes and a request log.
// 127.0.0.1 only.
import { createHash, randomBytes, randomUUID } from "node:crypto";
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { WebSocketServer, type WebSocket } from "ws";
import { createBackendDouble, type BackendDouble } from "./backend";
import { handleControl } from "./control";
import { cors, HttpError, json, readJson } from "./http";
import { makeSecret, signJwt, verifyJwt } from "./jwt";
import { answerAuthCallback } from "./website";

export interface DoubleUser {
  id: string;
  email: string;
  password: string;
  confirmed: boolean;
  fullName?: string;
}

export type JoinAnswer = "ok" | "error" | "never";

export interface DoubleOptions {
  /** The page origin answered with CORS headers (the program's page: "app://localhost"). */
  pageOrigin?: string;
  /** Time between two scripted job states; null (the default): `backend.advance` moves jobs. */
  stepMs?: number | null;
  port?: number;
  /** The signing secret (a fresh one when absent): kept, tokens issued before stay valid. */
  secret?: Buffer;
  /** Refresh tokens to honour (token to user id); kept in step as they are issued and used. */
  refreshTokens?: Map<string, string>;
  /** Called after the refresh tokens changed, so a caller can keep them. */
  onRefreshTokensChanged?(tokens: Map<string, string>): void;
}

export interface AccountDouble {
  url: string;
  anonKey: string;
  backendUrl: string;
  websiteUrl: string;
  /** Required as the "x-control-token" header of the control routes. */
  controlToken: string;
  backend: BackendDouble;
  /** The interface's /settings.json for this double. */
  settings: { accountUrl: string; accountKey: string; backendUrl: string; websiteUrl: string };
  users: DoubleUser[];
  /** The signing secret of every token. */
  secret: Buffer;
  profiles: Map<string, Record<string, unknown>>;
  subscriptions: Map<string, Record<string, unknown>>;
  log: LogEntry[];
  /** How realtime joins are answered from now on. */
  joinAnswer: JoinAnswer;
  addUser(email: string, password: string, id?: string): DoubleUser;
  /** Ends every session of the user: refresh tokens refused, tokens issued so far rejected. */
  revokeSessions(userId: string): void;
  /** Pushes an UPDATE of `table` row `id` to every channel joined on it with the token of the row's `user_id`. */
  pushUpdate(table: string, record: Record<string, unknown>): number;
  close(): Promise<void>;
}

export interface LogEntry {
  method: string;
  path: string;
  origin?: string;
  /** A sign-out's scope: "global" or "local". */
  scope?: string;
}

/** A joined realtime channel; `userId` is the owner of the access token it was joined (or last updated) with. */
interface Channel {
  joinRef: string | null;
  bindings: Binding[];
  userId?: string;
}

interface Binding {
  id: number;
  event: string;
  schema: string;
  table: string;
  filter?: string;
}

export async function startAccountDouble(options: DoubleOptions = {}): Promise<AccountDouble> {
  const secret = options.secret ?? makeSecret();
  const anonKey = signJwt(secret, { role: "anon", iss: "tessaline-double" });
  const users: DoubleUser[] = [];
  const refreshTokens = options.refreshTokens ?? new Map<string, string>();
  const refreshChanged = () => options.onRefreshTokensChanged?.(refreshTokens);
  /** When each user's sessions were revoked (ms); tokens issued before are refused. */
  const revokedAt = new Map<string, number>();
  const pkceCodes = new Map<string, { userId: string; challenge: string }>();
  const profiles = new Map<string, Record<string, unknown>>();
  const subscriptions = new Map<string, Record<string, unknown>>();
  const log: LogEntry[] = [];
  const sockets = new Set<{ ws: WebSocket; topics: Map<string, Channel> }>();
  let nextBinding = 1;

  const userJson = (u: DoubleUser) => ({
    id: u.id,
    aud: "authenticated",
    role: "authenticated",
    email: u.email,
    email_confirmed_at: u.confirmed ? new Date().toISOString() : null,
    user_metadata: { full_name: u.fullName },
    app_metadata: { provider: "email" },
    created_at: new Date().toISOString(),
  });

  const session = (u: DoubleUser) => {
    const refresh = randomUUID();
    refreshTokens.set(refresh, u.id);
    refreshChanged();
    const expiresIn = 3600;
    return {
      access_token: signJwt(secret, {
        sub: u.id,
        email: u.email,
        role: "authenticated",
        aud: "authenticated",
        // In ms precision (a NumericDate may be fractional), so a revocation tells tokens apart within a second.
        iat: Date.now() / 1000,
        exp: Math.floor(Date.now() / 1000) + expiresIn,
      }),
      token_type: "bearer",
      expires_in: expiresIn,
      expires_at: Math.floor(Date.now() / 1000) + expiresIn,
      refresh_token: refresh,
      user: userJson(u),
    };
  };

  const authError = (res: ServerResponse, status: number, code: string, msg: string, origin?: string) =>
    json(res, status, { code: status, error_code: code, msg }, origin);

  const liveSubject = (token: string): string | undefined => {
    const claims = verifyJwt(secret, token);
    if (!claims || typeof claims.sub !== "string") return undefined;
    const revoked = revokedAt.get(claims.sub);
    if (revoked !== undefined && Number(claims.iat ?? 0) * 1000 <= revoked) return undefined;
    return claims.sub;
  };

  const bearerUser = (req: IncomingMessage) => {
    const subject = liveSubject((req.headers.authorization ?? "").replace(/^Bearer /, ""));
    return subject === undefined ? undefined : users.find((u) => u.id === subject);
  };

  const server = createServer((req, res) => {
    const origin = options.pageOrigin && req.headers.origin === options.pageOrigin ? options.pageOrigin : undefined;
    serve(req, res, origin).catch((error: unknown) => {
      const status = error instanceof HttpError ? error.status : 500;
      if (!res.headersSent)
        json(res, status, { error: error instanceof Error ? error.message : String(error) }, origin);
      else res.destroy();
    });
  });

  async function serve(req: IncomingMessage, res: ServerResponse, origin?: string) {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    const entry: LogEntry = { method: req.method ?? "", path: url.pathname };
    if (typeof req.headers.origin === "string") entry.origin = req.headers.origin;
    if (url.pathname === "/auth/v1/logout") entry.scope = url.searchParams.get("scope") ?? "global";
    log.push(entry);
    if (req.method === "OPTIONS") {
      res.writeHead(204, cors(origin));
      res.end();
      return;
    }
    if (url.pathname.startsWith("/__control/")) return handleControl(double, req, res, url.pathname.slice(10));
    if (url.pathname === "/auth/callback" && req.method === "GET") return answerAuthCallback(res, url.searchParams);
    if (url.pathname.startsWith("/api/")) {
      const user = bearerUser(req);
      if (!user) return json(res, 401, { error: "Invalid or missing access token" }, origin);
      return backend.handle(req, res, url.pathname.slice(4), user.id, origin);
    }
    // The browser opens /authorize without the client's key.
    const keyed = url.pathname.startsWith("/auth/v1/") || url.pathname.startsWith("/rest/v1/");
    if (keyed && url.pathname !== "/auth/v1/authorize") {
      if (req.headers.apikey !== anonKey) return json(res, 401, { error: "Invalid API key" }, origin);
    }
    const body = req.method === "POST" ? await readJson(req) : {};
    switch (url.pathname) {
      case "/auth/v1/signup": {
        const email = String(body.email ?? "");
        if (users.some((u) => u.email === email))
          return authError(res, 422, "user_already_exists", "User already registered", origin);
        const data = (body.data ?? {}) as { full_name?: string };
        const user: DoubleUser = {
          id: randomUUID(),
          email,
          password: String(body.password ?? ""),
          confirmed: false,
          fullName: data.full_name,
        };
        users.push(user);
        return json(res, 200, userJson(user), origin);
      }
      case "/auth/v1/token": {
        const grant = url.searchParams.get("grant_type");
        if (grant === "password") {
          const user = users.find((u) => u.email === body.email && u.password === body.password);
          if (!user) return authError(res, 400, "invalid_credentials", "Invalid login credentials", origin);
          if (!user.confirmed) return authError(res, 400, "email_not_confirmed", "Email not confirmed", origin);
          return json(res, 200, session(user), origin);
        }
        if (grant === "pkce") {
          const entry = pkceCodes.get(String(body.auth_code ?? ""));
          pkceCodes.delete(String(body.auth_code ?? ""));
          const verifier = String(body.code_verifier ?? "");
          const challenge = createHash("sha256").update(verifier).digest("base64url");
          if (!entry || entry.challenge !== challenge)
            return authError(res, 400, "flow_state_not_found", "invalid flow state, no valid flow state found", origin);
          return json(res, 200, session(users.find((u) => u.id === entry.userId)!), origin);
        }
        if (grant === "refresh_token") {
          const userId = refreshTokens.get(String(body.refresh_token ?? ""));
          refreshTokens.delete(String(body.refresh_token ?? ""));
          refreshChanged();
          const user = users.find((u) => u.id === userId);
          if (!user) return authError(res, 400, "refresh_token_not_found", "Invalid Refresh Token", origin);
          return json(res, 200, session(user), origin);
        }
        return authError(res, 400, "validation_failed", "unsupported grant_type", origin);
      }
      case "/auth/v1/authorize": {
        // The browser's part of an OAuth sign-in: the first user signs in and
        // is sent back with a code bound to the PKCE challenge.
        const user = users.find((u) => u.confirmed);
        const redirect = url.searchParams.get("redirect_to");
        const challenge = url.searchParams.get("code_challenge");
        if (!user || !redirect || !challenge)
          return authError(res, 400, "validation_failed", "cannot authorize", origin);
        const code = randomUUID();
        pkceCodes.set(code, { userId: user.id, challenge });
        const target = new URL(redirect);
        target.searchParams.set("code", code);
        res.writeHead(302, { Location: target.toString() });
        res.end();
        return;
      }
      case "/auth/v1/user": {
        const user = bearerUser(req);
        return user ? json(res, 200, userJson(user), origin) : authError(res, 401, "bad_jwt", "invalid JWT", origin);
      }
      case "/auth/v1/logout":
        res.writeHead(204, cors(origin));
        res.end();
        return;
      case "/rest/v1/profiles":
      case "/rest/v1/subscriptions": {
        const user = bearerUser(req);
        if (!user) return json(res, 401, { error: "JWT required" }, origin);
        const table = url.pathname.endsWith("profiles") ? profiles : subscriptions;
        const key = url.pathname.endsWith("profiles") ? "id" : "user_id";
        const wanted = (url.searchParams.get(key) ?? "").replace(/^eq\./, "");
        const row = wanted === user.id ? table.get(user.id) : undefined;
        const rows = row ? [row] : [];
        const single = (req.headers.accept ?? "").includes("application/vnd.pgrst.object+json");
        if (single && rows.length !== 1)
          return json(
            res,
            406,
            {
              code: "PGRST116",
              message: "JSON object requested, multiple (or no) rows returned",
              details: null,
              hint: null,
            },
            origin,
          );
        return json(res, 200, single ? rows[0] : rows, origin);
      }
    }
    return json(res, 404, { error: "not found" }, origin);
  }

  /** The user whose unexpired, unrevoked access token this is; the public key and anything else name nobody. */
  const tokenUser = (token: unknown): string | undefined =>
    typeof token === "string" ? liveSubject(token) : undefined;

  const wss = new WebSocketServer({ noServer: true });
  server.on("upgrade", (req, socket, head) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    if (url.pathname !== "/realtime/v1/websocket" || url.searchParams.get("apikey") !== anonKey) {
      socket.destroy();
      return;
    }
    wss.handleUpgrade(req, socket, head, (ws) => {
      const state = { ws, topics: new Map<string, Channel>() };
      sockets.add(state);
      ws.on("close", () => sockets.delete(state));
      ws.on("message", (raw) => {
        // A frame that is not a Phoenix message is ignored; the socket keeps serving.
        const frame = parseFrame(String(raw));
        if (!frame) return;
        const { joinRef, ref, topic, event, payload } = frame;
        const reply = (status: string, response: unknown) =>
          ws.send(JSON.stringify([joinRef, ref, topic, "phx_reply", { status, response }]));
        if (event === "heartbeat") return reply("ok", {});
        if (event === "phx_leave") {
          state.topics.delete(topic);
          return reply("ok", {});
        }
        if (event === "access_token") {
          const channel = state.topics.get(topic);
          if (channel) channel.userId = tokenUser(payload.access_token);
          return reply("ok", {});
        }
        if (event !== "phx_join") return reply("ok", {});
        if (double.joinAnswer === "never") return;
        if (double.joinAnswer === "error") return reply("error", { reason: "join refused" });
        const config = isRecord(payload.config) ? payload.config : {};
        const wanted = Array.isArray(config.postgres_changes) ? config.postgres_changes.filter(isRecord) : [];
        const bindings = wanted.map((b) => ({ ...(b as Omit<Binding, "id">), id: nextBinding++ }));
        state.topics.set(topic, { joinRef, bindings, userId: tokenUser(payload.access_token) });
        reply("ok", { postgres_changes: bindings });
      });
    });
  });

  const backend = createBackendDouble({
    pushUpdate: (table, record) => double.pushUpdate(table, record),
    stepMs: options.stepMs,
  });

  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(options.port ?? 0, "127.0.0.1", resolve);
  });
  const { port } = server.address() as AddressInfo;
  const url = `http://127.0.0.1:${port}`;

  const double: AccountDouble = {
    url,
    anonKey,
    backendUrl: `${url}/api`,
    websiteUrl: url,
    controlToken: randomBytes(24).toString("base64url"),
    backend,
    settings: { accountUrl: url, accountKey: anonKey, backendUrl: `${url}/api`, websiteUrl: url },
    users,
    secret,
    profiles,
    subscriptions,
    log,
    joinAnswer: "ok",
    addUser(email, password, id = randomUUID()) {
      const user = { id, email, password, confirmed: true };
      users.push(user);
      return user;
    },
    revokeSessions(userId) {
      revokedAt.set(userId, Date.now());
      for (const [token, owner] of refreshTokens) if (owner === userId) refreshTokens.delete(token);
      refreshChanged();
    },
    pushUpdate(table, record) {
      let sent = 0;
      for (const { ws, topics } of sockets) {
        for (const [topic, { joinRef, bindings, userId }] of topics) {
          // A row goes only to channels joined with its owner's token, as the HTTP routes answer only the owner.
          if (userId === undefined || record.user_id !== userId) continue;
          const ids = bindings
            .filter(
              (b) => b.table === table && b.event === "UPDATE" && (!b.filter || b.filter === `id=eq.${record.id}`),
            )
            .map((b) => b.id);
          if (ids.length === 0) continue;
          const data = {
            schema: "public",
            table,
            commit_timestamp: new Date().toISOString(),
            type: "UPDATE",
            record,
            old_record: { id: record.id },
            columns: Object.keys(record).map((name) => ({ name, type: "text" })),
            errors: null,
          };
          ws.send(JSON.stringify([joinRef, null, topic, "postgres_changes", { ids, data }]));
          sent += 1;
        }
      }
      return sent;
    },
    async close() {
      backend.close();
      for (const { ws } of sockets) ws.terminate();
      wss.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
  return double;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A Phoenix (vsn 2.0.0) frame: [joinRef, ref, topic, event, payload]; null for anything else. */
function parseFrame(text: string): {
  joinRef: string | null;
  ref: string | null;
  topic: string;
  event: string;
  payload: Record<string, unknown>;
} | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!Array.isArray(parsed) || parsed.length !== 5) return null;
  const [joinRef, ref, topic, event, payload] = parsed as unknown[];
  const refOrNull = (v: unknown) => (typeof v === "string" ? v : null);
  if (typeof topic !== "string" || typeof event !== "string") return null;
  return { joinRef: refOrNull(joinRef), ref: refOrNull(ref), topic, event, payload: isRecord(payload) ? payload : {} };
}
