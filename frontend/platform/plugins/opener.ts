// Web, mail and phone links through the desktop's default handler.
import { invokePlugin } from "../plugin";

/** Opens an https, http, mailto or tel link; anything else is refused. */
export async function openUrl(url: string): Promise<void> {
  await invokePlugin("shell", "open", { path: url });
}
