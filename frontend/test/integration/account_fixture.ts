// The real account client pointed at a loopback double, with its session in memory.
import WebSocket from "ws";
import { createAccountClient, type AccountClient } from "../../services/account/account_client";
import type { AccountDouble } from "../double/server";

export function memoryStorage() {
  const items = new Map<string, string>();
  return {
    items,
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => void items.set(k, v),
    removeItem: (k: string) => void items.delete(k),
  };
}

/** Channel joins wait as long as the program's do, unless `realtimeTimeoutMs` says otherwise. */
export function doubleClient(
  double: AccountDouble,
  storage = memoryStorage(),
  realtimeTimeoutMs?: number,
): AccountClient {
  return createAccountClient(double.settings, { storage, webSocket: WebSocket, realtimeTimeoutMs });
}

/** Closes the client's realtime link, then the given sessions, then the double. */
export async function closeDouble(
  account: AccountClient,
  double: AccountDouble,
  ...sessions: { close(): Promise<void> }[]
): Promise<void> {
  await account.client.removeAllChannels();
  account.client.realtime.disconnect();
  for (const session of sessions) await session.close();
  await double.close();
}
