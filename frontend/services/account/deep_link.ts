// What a link handed to the program means for the Google sign-in.
export type CallbackLink =
  | { kind: "ignored" }
  | { kind: "error"; error: string; description: string | null }
  | { kind: "missing-code" }
  | { kind: "code"; code: string };

/** Reads "/auth/callback" on any host, or the scheme's own tessaline://auth/callback. */
export function readCallbackLink(text: string): CallbackLink {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return { kind: "ignored" };
  }
  const accepted = url.pathname === "/auth/callback" || (url.host === "auth" && url.pathname === "/callback");
  if (!accepted) return { kind: "ignored" };
  const error = url.searchParams.get("error");
  if (error !== null) return { kind: "error", error, description: url.searchParams.get("error_description") };
  const code = url.searchParams.get("code");
  return code ? { kind: "code", code } : { kind: "missing-code" };
}

/** The link with its code and any token-like values masked, for the log. */
export function redactLink(text: string): string {
  try {
    const url = new URL(text);
    for (const key of [...url.searchParams.keys()])
      if (/code|token|secret|verifier/i.test(key)) url.searchParams.set(key, "[redacted]");
    url.hash = url.hash ? "#[redacted]" : "";
    return url.toString();
  } catch {
    return "[unparsable link]";
  }
}
