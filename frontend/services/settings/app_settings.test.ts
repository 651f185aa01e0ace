import { describe, expect, it } from "vitest";
import { loadAppSettings } from "./app_settings";

const answer =
  (body: unknown, status = 200) =>
  async () =>
    new Response(JSON.stringify(body), { status });
const good = {
  accountUrl: "http://127.0.0.1:5400",
  accountKey: "key",
  backendUrl: "https://api.tessaline.invalid",
  websiteUrl: "https://www.tessaline.invalid",
};

describe("settings", () => {
  it("reads the four addresses", async () => {
    await expect(loadAppSettings(answer(good))).resolves.toEqual(good);
  });

  it("refuses missing files, missing keys and addresses that are not http(s)", async () => {
    await expect(loadAppSettings(answer({}, 404))).rejects.toThrow("Settings are missing (404)");
    await expect(loadAppSettings(answer({ ...good, backendUrl: undefined }))).rejects.toThrow("not valid");
    await expect(loadAppSettings(answer({ ...good, accountUrl: "file:///etc/passwd" }))).rejects.toThrow("not valid");
  });
});
