// Dub take generation on the real commands (tessaline-invoke) against the
// loopback double: jobs followed over realtime, take audio (an ffmpeg tone set
// through the double's control route, or its silent default) stored by
// save_dubbing_audio, and a job the double fails.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { DubTake } from "../../editor_core/dubbing/types";
import type { EditorCore } from "../../editor_core/editor_core";
import { editorWith } from "../../editor_core/testing/editor_harness";
import { mainTrack, project } from "../../editor_core/testing/fixtures";
import type { AccountClient } from "../../services/account/account_client";
import { createDubbingService, type DubbingService, type GenerationTarget } from "../../services/dubbing";
import { storedTakesTarget } from "../../services/dubbing/testing/dubbing_harness";
import { createCommandInvoker } from "../../services/native_commands";
import { createBackendJobService } from "../../services/subtitles";
import { startAccountDouble, type AccountDouble } from "../double/server";
import { closeDouble, doubleClient } from "./account_fixture";
import { openInvokeSession, type InvokeSession } from "./invoke_platform";

let double: AccountDouble;
let account: AccountClient;
let session: InvokeSession;
let core: EditorCore;
let service: DubbingService;
let tone: Buffer;
const toasts: string[][] = [];

const take = (id: string): DubTake => ({
  id,
  clauseGroupIds: [id],
  origin: "auto",
  status: "idle",
  targetDurationMs: 0,
});

let target: GenerationTarget;

const control = (path: string, body: unknown) =>
  fetch(`${double.url}/__control${path}`, {
    method: "POST",
    headers: { "x-control-token": double.controlToken, "content-type": "application/json" },
    body: JSON.stringify(body),
  });

beforeAll(async () => {
  double = await startAccountDouble({ stepMs: 20 });
  double.addUser("ann@example.test", "right");
  account = doubleClient(double);
  await account.signInWithPassword("ann@example.test", "right");
  session = await openInvokeSession();
  const commands = createCommandInvoker(session.platform);
  await commands("set_current_user", { userId: "ann" });
  await commands("ensure_filesystem_layout", {});

  const tonePath = join(session.home, "tone.mp3");
  execFileSync("ffmpeg", [
    "-v",
    "error",
    "-f",
    "lavfi",
    "-i",
    "sine=f=440:d=0.9",
    "-c:a",
    "libmp3lame",
    "-y",
    tonePath,
  ]);
  tone = readFileSync(tonePath);

  core = editorWith([mainTrack()]).core;
  core.project.setActiveProject(
    project([mainTrack()], { dubbingData: { m1: { speakerVoices: {}, takes: ["g1", "g_2", "g3"].map(take) } } }),
  );
  target = storedTakesTarget(
    core,
    { projectId: "p1", mediaId: "m1", languageCode: "es", isDubAudible: () => false },
    (t) => ({
      text: `Hola ${t.id}`,
      voiceId: "double-ava",
      slotSec: 1.25,
      revision: 0,
    }),
  );
  service = createDubbingService({
    commands,
    backend: createBackendJobService(commands, () => double.backendUrl, account),
    account,
    editor: () => core,
    toast: (title, description = "") => void toasts.push([title, description]),
  });
}, 60_000);

afterAll(() => closeDouble(account, double, session));

describe("dub take generation against the double", () => {
  it("stores the tone the double is set to answer, and its silent MP3 once it is reset", async () => {
    expect((await control("/dub-audio", { audioBase64: "" })).status).toBe(400);
    expect((await control("/dub-audio", { audioBase64: tone.toString("base64"), durationMs: 900 })).status).toBe(200);
    await service.generation.generate(target, ["g1", "g_2"]);
    for (const id of ["g1", "g_2"]) {
      const t = core.dubbing.getTake("m1", id)!;
      expect(t).toMatchObject({ status: "ready", actualDurationMs: 900, targetDurationMs: 1250 });
      expect(existsSync(t.audioArtifactPath!)).toBe(true);
      expect(readFileSync(t.audioArtifactPath!).equals(tone)).toBe(true);
      const seconds = await session.platform.invoke<number>("get_media_duration", { filePath: t.audioArtifactPath });
      expect(seconds).toBeGreaterThan(0.85);
      expect(seconds).toBeLessThan(1.0);
    }

    expect((await control("/dub-audio", {})).status).toBe(200);
    await service.generation.generate(target, ["g3"]);
    const silent = core.dubbing.getTake("m1", "g3")!;
    expect(silent.status).toBe("ready");
    expect(silent.actualDurationMs).toBeGreaterThanOrEqual(1250);
    const seconds = await session.platform.invoke<number>("get_media_duration", { filePath: silent.audioArtifactPath });
    expect(Math.abs(seconds * 1000 - silent.actualDurationMs!)).toBeLessThan(60);
    expect(toasts).toEqual([]);
  });

  it("a job the double fails leaves its takes failed with the job's error code", async () => {
    double.backend.script.dubbing = [{ state: "processing" }, { state: "failed", errorCode: "VOICE_UNAVAILABLE" }];
    try {
      await service.generation.regenerate(target, "g1");
    } finally {
      double.backend.script.dubbing = [{ state: "processing" }, { state: "completed" }];
    }
    expect(core.dubbing.getTake("m1", "g1")).toMatchObject({ status: "failed", lastError: "VOICE_UNAVAILABLE" });
    expect(core.dubbing.getTake("m1", "g_2")?.status).toBe("ready");
    expect(toasts).toEqual([["Dubbing generation failed", "VOICE_UNAVAILABLE"]]);
  });
});
