// Runs the double as a server of its own: the development server of `make run`
// and the window tests' backend. Prints where it listens, the settings file it
// wrote for the program and a signed-up account, then serves until stopped.
import { randomBytes } from "node:crypto";
import { writeFileSync } from "node:fs";
import { parseArgs } from "node:util";
import { startAccountDouble } from "./server";

export async function main(argv: string[]) {
  const { values } = parseArgs({
    args: argv,
    options: {
      port: { type: "string", default: "0" },
      "step-ms": { type: "string", default: "1500" },
      "page-origin": { type: "string", default: "app://localhost" },
      "settings-file": { type: "string" },
      email: { type: "string", default: "dev@tessaline.test" },
      json: { type: "boolean", default: false },
    },
  });
  const double = await startAccountDouble({
    port: Number(values.port),
    stepMs: values["step-ms"] === "manual" ? null : Number(values["step-ms"]),
    pageOrigin: values["page-origin"],
  });
  // A fresh password each start: nothing to guess from the source.
  const password = randomBytes(9).toString("base64url");
  const user = double.addUser(values.email!, password);
  double.profiles.set(user.id, { id: user.id, display_name: "Development User", avatar_url: null });
  if (values["settings-file"])
    writeFileSync(values["settings-file"], JSON.stringify(double.settings, null, 2) + "\n", { mode: 0o600 });

  const info = {
    url: double.url,
    settingsFile: values["settings-file"] ?? null,
    controlToken: double.controlToken,
    account: { email: user.email, password },
  };
  if (values.json) console.log(JSON.stringify(info));
  else
    console.log(
      [
        `Development server on ${double.url} (account service, backend under /api, website).`,
        `Its transcripts are made up by the server: a test tool, not speech recognition.`,
        `Sign in with ${user.email} / ${password}`,
      ].join("\n"),
    );

  const stop = async () => {
    await double.close();
    process.exit(0);
  };
  process.once("SIGINT", stop);
  process.once("SIGTERM", stop);
}
