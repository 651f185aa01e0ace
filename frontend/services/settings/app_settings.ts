// The addresses the interface talks to, read once from /settings.json.
import { z } from "zod";

const httpUrl = z.url({ protocol: /^https?$/ });

export const AppSettingsSchema = z.object({
  accountUrl: httpUrl,
  accountKey: z.string(),
  backendUrl: httpUrl,
  websiteUrl: httpUrl,
});

export type AppSettings = z.infer<typeof AppSettingsSchema>;

export async function loadAppSettings(
  fetchFn: (input: string) => Promise<Response> = (input) => fetch(input),
): Promise<AppSettings> {
  const response = await fetchFn("/settings.json");
  if (!response.ok) throw new Error(`Settings are missing (${response.status})`);
  const parsed = AppSettingsSchema.safeParse(await response.json());
  if (!parsed.success) throw new Error(`Settings are not valid: ${parsed.error.issues[0]?.message ?? "unknown"}`);
  return parsed.data;
}
