// Each row of the backend API through the real commands (backend_json_request,
// post_backend_form_data) against the loopback double, with a manifest and
// audio made by the real media commands.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { AccountClient } from "../../services/account/account_client";
import { makeSecret, signJwt } from "../double/jwt";
import { startAccountDouble, type AccountDouble } from "../double/server";
import { MANIFEST_KEYS } from "../double/upload";
import { closeDouble, doubleClient } from "./account_fixture";
import { openInvokeSession, type InvokeSession } from "./invoke_platform";

let double: AccountDouble;
let session: InvokeSession;
let account: AccountClient;
let token: string;
let audio: { audioFilePath: string; audioDurationMs: number; audioSha256: string };
let fingerprint: string;

const invoke = <T>(command: string, args: Record<string, unknown>) => session.platform.invoke<T>(command, args);

function request<T>(method: string, path: string, body: unknown = null, extra: Record<string, unknown> = {}) {
  return invoke<T>("backend_json_request", {
    baseUrl: double.backendUrl + "/",
    path,
    method,
    body,
    authToken: token,
    ...extra,
  });
}

function manifest(job: { jobId: string; jobIdentityHash: string }, change: Record<string, unknown> = {}) {
  return {
    jobId: job.jobId,
    jobIdentityHash: job.jobIdentityHash,
    mediaFingerprint: fingerprint,
    sourceLanguage: "en",
    subtitleOptionsHash: createHash("sha256").update('{"sourceLanguage":"en"}').digest("hex"),
    audioKey: `${job.jobId}/input_audio.wav`,
    audioSha256: audio.audioSha256,
    audioMimeType: "audio/wav",
    audioDurationMs: audio.audioDurationMs,
    processedAudioDurationMs: audio.audioDurationMs,
    createdAt: new Date().toISOString(),
    mediaFilename: "talk.wav",
    ...change,
  };
}

function upload(jobId: string, manifestText: string, filePath = audio.audioFilePath) {
  return invoke("post_backend_form_data", {
    baseUrl: double.backendUrl,
    path: `/subtitles/jobs/${jobId}/upload`,
    payload: {
      fields: { manifest: manifestText },
      file: {
        fieldName: "audio",
        fileName: "input_audio.wav",
        mimeType: "audio/wav",
        filePath,
        deleteAfterUpload: false,
      },
    },
    authToken: token,
  });
}

type Job = { jobId: string; jobIdentityHash: string; state: string; existing: boolean };
const createJob = (projectId: string, sourceLanguage = "en") =>
  request<Job>("POST", "/subtitles/jobs", {
    projectId,
    mediaFingerprint: fingerprint,
    sourceLanguage,
    subtitleOptionsHash: "h",
  });

beforeAll(async () => {
  double = await startAccountDouble();
  double.addUser("ann@example.test", "right");
  account = doubleClient(double);
  await account.signInWithPassword("ann@example.test", "right");
  token = (await account.getSession())!.access_token;

  session = await openInvokeSession();
  await invoke("set_current_user", { userId: "ann" });
  const source = join(session.home, "talk.wav");
  execFileSync("ffmpeg", ["-v", "error", "-f", "lavfi", "-i", "sine=f=300:d=3", "-y", source]);
  fingerprint = (await invoke<{ fingerprint: string }>("compute_media_fingerprint", { filePath: source })).fingerprint;
  audio = await invoke("preprocess_subtitle_audio", { projectId: "p1", mediaId: "m1", filePath: source });
}, 60_000);

afterAll(() => closeDouble(account, double, session));

describe("backend double through the real commands", () => {
  it("a subtitle job: create, upload, scripted states pushed as UPDATEs, status, result, words", async () => {
    const job = await createJob("project-1");
    expect(job).toMatchObject({ state: "queued", existing: false });
    const changes: unknown[] = [];
    const subscribed = new Promise<void>((resolve) =>
      account.followJob(
        "subtitle_jobs",
        job.jobId,
        () => changes.push(1),
        (s) => s === "SUBSCRIBED" && resolve(),
      ),
    );
    await subscribed;

    expect(await upload(job.jobId, JSON.stringify(manifest(job)))).toEqual({ jobId: job.jobId, state: "queued" });
    await expect(request("GET", `/subtitles/jobs/${job.jobId}/result`)).rejects.toThrow("Job is queued, not completed");

    expect(double.backend.advance(job.jobId)).toBe(true);
    await expect.poll(() => changes.length).toBe(1);
    const status = await request("GET", `/subtitles/jobs/${job.jobId}`, null, { timeoutSeconds: 15 });
    expect(status).toEqual({
      jobId: job.jobId,
      state: "transcribing",
      retryCount: 0,
      maxRetryCount: 3,
      errorCode: null,
      completedAt: null,
    });
    expect(double.backend.advance(job.jobId)).toBe(false);
    await expect.poll(() => changes.length).toBe(2);
    const done = await request<{ state: string; completedAt: string }>("GET", `/subtitles/jobs/${job.jobId}`);
    expect(done.state).toBe("completed");
    expect(Date.parse(done.completedAt)).not.toBeNaN();

    expect(await request("GET", `/subtitles/jobs/${job.jobId}/result`)).toMatchObject({ jobId: job.jobId });
    expect(await request("GET", `/subtitles/jobs/${job.jobId}/result/download`)).toEqual({
      wordTimingRef: `${job.jobId}/words.json`,
      mediaFingerprint: fingerprint,
      detectedLanguage: "en",
    });
    const words = await request<{ jobId: string; tokens: { type: string; end: number }[] }>(
      "GET",
      `/subtitles/jobs/${job.jobId}/words`,
    );
    expect(words).toMatchObject({ version: 1, jobId: job.jobId, sourceLanguage: "en" });
    expect(Math.max(...words.tokens.map((t) => t.end))).toBeLessThanOrEqual(audio.audioDurationMs / 1000);
    // The made-up words are good enough for the segmentation engine.
    const cues = await invoke<unknown[]>("build_subtitle_blocks_from_timed_tokens", {
      tokens: words.tokens,
      config: { sourceLanguage: "en", maxLines: 2, maxCharsPerLine: 42 },
    });
    expect(cues.length).toBeGreaterThan(0);

    // Asking again for the same media and options finds the finished job.
    expect(await createJob("project-1")).toMatchObject({ jobId: job.jobId, existing: true, state: "completed" });
    await expect(upload(job.jobId, JSON.stringify(manifest(job)))).rejects.toThrow(
      "Job is completed; nothing to upload",
    );

    expect(await request("DELETE", `/subtitles/projects/${encodeURIComponent("project-1")}`)).toEqual({ deleted: 1 });
    await expect(request("GET", `/subtitles/jobs/${job.jobId}`)).rejects.toThrow("Job not found");
  });

  it("an upload is checked: manifest keys and order, ties to the job, file name, SHA-256, RIFF header", async () => {
    const job = await createJob("project-2");
    const notWav = join(session.home, "not.wav");
    writeFileSync(notWav, "RIFX0000WAVEfmt ");
    const notWavSha = createHash("sha256").update(readFileSync(notWav)).digest("hex");
    const reordered = Object.fromEntries(Object.entries(manifest(job)).reverse());
    const cases: [string, string, string?][] = [
      ["Manifest keys must be, in order", JSON.stringify(reordered)],
      ["Manifest keys must be, in order", JSON.stringify({ ...manifest(job), extra: 1 })],
      ["Manifest jobIdentityHash does not match the job", JSON.stringify(manifest(job, { jobIdentityHash: "x" }))],
      [
        "Manifest audioKey must be <jobId>/input_audio.wav",
        JSON.stringify(manifest(job, { audioKey: "input_audio.wav" })),
      ],
      ["Audio SHA-256 does not match the manifest", JSON.stringify(manifest(job, { audioSha256: "0".repeat(64) }))],
      [
        "Audio is not a WAV file (missing RIFF/WAVE header)",
        JSON.stringify(manifest(job, { audioSha256: notWavSha })),
        notWav,
      ],
      ["Manifest is not valid JSON", "{"],
    ];
    for (const [message, text, file] of cases)
      await expect(upload(job.jobId, text, file), message).rejects.toThrow(message);
    expect(double.backend.subtitleJobs.get(job.jobId)?.uploads).toBe(0);

    // Speech segments go between createdAt and mediaFilename; the words then fall inside the speech.
    const withSegments = manifest(job);
    const ordered = Object.fromEntries(
      MANIFEST_KEYS.map((k) => [
        k,
        k === "speechSegments" ? [{ origStartMs: 1000, collapsedStartMs: 0, durationMs: 1500 }] : withSegments[k],
      ]),
    );
    await upload(job.jobId, JSON.stringify(ordered));
    const tokens = double.backend.subtitleJobs.get(job.jobId)!.tokens!.filter((t) => t.type === "word");
    expect(tokens.length).toBeGreaterThan(0);
    for (const t of tokens) expect(t.start >= 1 && t.end <= 2.5, JSON.stringify(t)).toBe(true);
  });

  it("refuses a missing, foreign or forged token; injected failures reach the command's error", async () => {
    const forged = signJwt(makeSecret(), { sub: double.users[0].id, exp: Math.floor(Date.now() / 1000) + 60 });
    for (const authToken of ["", "not-a-token", forged])
      await expect(
        invoke("backend_json_request", {
          baseUrl: double.backendUrl,
          path: "/usage",
          method: "GET",
          body: null,
          authToken,
        }),
      ).rejects.toThrow("Invalid or missing access token");

    double.backend.failures.push({ path: "/usage", status: 503, error: "Usage is resting" });
    await expect(request("GET", "/usage")).rejects.toThrow("Usage is resting");
    double.backend.failures.push({ path: "/usage", method: "GET", status: 502, raw: "<html>bad gateway</html>" });
    await expect(request("GET", "/usage")).rejects.toThrow("Backend request failed with status 502");
    double.backend.failures.push({ path: "/usage", status: 200, error: "late", delayMs: 2500 });
    await expect(request("GET", "/usage", null, { timeoutSeconds: 1 })).rejects.toThrow();
    expect(await request("GET", "/usage")).toEqual({ usage: { availableCredits: 100, totalCredits: 100 } });
  });

  it("a scripted failure ends the job with its error code", async () => {
    double.backend.script.subtitle = [
      { state: "failed_retryable" },
      { state: "failed_terminal", errorCode: "AUDIO_EMPTY" },
    ];
    try {
      const job = await createJob("project-3", "de");
      await upload(job.jobId, JSON.stringify(manifest(job, { sourceLanguage: "de" })));
      double.backend.advance(job.jobId);
      double.backend.advance(job.jobId);
      expect(await request("GET", `/subtitles/jobs/${job.jobId}`)).toMatchObject({
        state: "failed_terminal",
        retryCount: 1,
        errorCode: "AUDIO_EMPTY",
      });
    } finally {
      double.backend.script.subtitle = [{ state: "transcribing" }, { state: "completed" }];
    }
  });

  it("translation, usage, voices and a dubbing job whose takes are playable MP3", async () => {
    double.backend.failedGroups.add(1);
    const translated = await request("POST", "/translation/translate", {
      groups: [
        { text: "Hello", groupIndex: 0 },
        { text: "World", groupIndex: 1 },
      ],
      targetLanguage: "de",
      sourceLanguage: "en",
    });
    expect(translated).toEqual({
      translations: [{ groupIndex: 0, text: "[de] Hello" }],
      failedGroups: [{ groupIndex: 1, code: "TRANSLATION_FAILED" }],
    });
    double.backend.failedGroups.clear();
    await expect(request("POST", "/translation/translate", { targetLanguage: "de" })).rejects.toThrow(
      "groups must be a list",
    );

    const { voices } = await request<{ voices: { voiceId: string }[] }>("GET", "/dubbing/voices");
    const { jobId } = await request<{ jobId: string }>("POST", "/dubbing/jobs", {
      projectId: "p1",
      mediaId: "m1",
      segments: [{ clauseGroupId: "g 1", text: "Hallo", voiceId: voices[0].voiceId, targetDurationMs: 1200 }],
    });
    const segment = `/dubbing/jobs/${jobId}/segments/${encodeURIComponent("g 1")}`;
    await expect(request("GET", segment)).rejects.toThrow("Job is queued, not completed");
    double.backend.advance(jobId);
    double.backend.advance(jobId);
    expect(await request("GET", `/dubbing/jobs/${jobId}`, null, { timeoutSeconds: 15 })).toEqual({
      jobId,
      state: "completed",
      errorCode: null,
    });
    const take = await request<{ audioBase64: string; durationMs: number }>("GET", segment);
    const path = await invoke<string>("save_dubbing_audio", {
      projectId: "p1",
      mediaId: "m1",
      clauseGroupId: "g1",
      audioBase64: take.audioBase64,
    });
    const seconds = await invoke<number>("get_media_duration", { filePath: path });
    expect(Math.abs(seconds * 1000 - take.durationMs)).toBeLessThan(60);
    expect(take.durationMs).toBeGreaterThanOrEqual(1200);
  });

  it("the website hands the sign-in callback on to the application's link, escaped", async () => {
    const page = async (query: string) => (await fetch(`${double.websiteUrl}/auth/callback?${query}`)).text();
    expect(await page("code=abc")).toContain('href="tessaline://auth/callback?code=abc"');
    expect(await page("error=access_denied&error_description=No%20way")).toContain(
      'href="tessaline://auth/callback?error=access_denied&amp;error_description=No+way"',
    );
    const hostile = await page(`code=${encodeURIComponent('"><script>alert(1)</script>')}`);
    expect(hostile).not.toContain("<script>");
  });

  it("control routes need the double's token", async () => {
    const control = (path: string, headers: Record<string, string> = {}) =>
      fetch(`${double.url}/__control${path}`, { headers });
    expect((await control("/log")).status).toBe(403);
    expect((await control("/log", { "x-control-token": "wrong" })).status).toBe(403);
    const log = (await (await control("/log", { "x-control-token": double.controlToken })).json()) as {
      path: string;
    }[];
    expect(log.some((e) => e.path === "/api/usage")).toBe(true);
    // The log holds no secrets: no query strings, no headers.
    expect(JSON.stringify(log)).not.toContain(token);
  });
});
