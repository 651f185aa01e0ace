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

/** The settings of a build that was given none: addresses that lead nowhere. */
export const UNSET_SETTINGS: AppSettings = {
  accountUrl: "https://account.tessaline.invalid",
  accountKey: "",
  backendUrl: "https://api.tessaline.invalid",
  websiteUrl: "https://www.tessaline.invalid",
};

export async function loadAppSettings(
  fetchFn: (input: string) => Promise<Response> = (input) => fetch(input),
): Promise<AppSettings> {
  const response = await fetchFn("/settings.json");
  if (!response.ok) throw new Error(`Settings are missing (${response.status})`);
  const parsed = AppSettingsSchema.safeParse(await response.json());
  if (!parsed.success) throw new Error(`Settings are not valid: ${parsed.error.issues[0]?.message ?? "unknown"}`);
  return parsed.data;
}
