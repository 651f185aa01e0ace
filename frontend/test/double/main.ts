// Runs the double as a server of its own: the development server of `make run`
// and the window tests' backend. Prints where it listens, the settings file it
// wrote for the program and a signed-up account, then serves until stopped.
// With --state-dir the account, its id, the signing secret and the refresh
// tokens are kept there across starts.
import { writeFileSync } from "node:fs";
import { parseArgs } from "node:util";
import { loadDevState, newDevState, saveDevState } from "./dev_state";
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
      "state-dir": { type: "string" },
      json: { type: "boolean", default: false },
    },
  });
  const stateDir = values["state-dir"];
  const state = (stateDir && loadDevState(stateDir)) || newDevState(values.email!);
  const keep = () => stateDir && saveDevState(stateDir, state);
  const refreshTokens = new Map(Object.entries(state.refreshTokens));
  const double = await startAccountDouble({
    port: Number(values.port),
    stepMs: values["step-ms"] === "manual" ? null : Number(values["step-ms"]),
    pageOrigin: values["page-origin"],
    secret: Buffer.from(state.secret, "base64url"),
    refreshTokens,
    onRefreshTokensChanged: (tokens) => {
      state.refreshTokens = Object.fromEntries(tokens);
      keep();
    },
  });
  const { password } = state;
  const user = double.addUser(state.email, password, state.userId);
  keep();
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
