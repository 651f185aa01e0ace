// The website's sign-in callback: the browser lands here after an OAuth
// sign-in and is handed on to the application through its own link scheme.
import type { ServerResponse } from "node:http";

const escapeHtml = (text: string) =>
  text.replace(/[&<>"']/g, (c) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[c]!);

/** The application link that carries the callback's own query on. */
export function appCallbackLink(query: URLSearchParams): string {
  const link = new URL("tessaline://auth/callback");
  for (const key of ["code", "error", "error_description"]) {
    const value = query.get(key);
    if (value !== null) link.searchParams.set(key, value);
  }
  return link.toString();
}

export function answerAuthCallback(res: ServerResponse, query: URLSearchParams) {
  const link = escapeHtml(appCallbackLink(query));
  res.writeHead(200, { "Content-Type": "text/html; charset=utf-8", "Cache-Control": "no-store" });
  res.end(
    `<!doctype html><html><head><meta charset="utf-8"><title>Tessaline sign-in</title>` +
      `<meta http-equiv="refresh" content="0;url=${link}"></head>` +
      `<body><p>Returning to Tessaline… <a id="open" href="${link}">Open Tessaline</a></p></body></html>`,
  );
}
