// The checks the backend makes of an audio upload: the manifest's keys and
// their order, its ties to the job, and the file it describes.
import { createHash } from "node:crypto";
import { HttpError } from "./http";

export const MANIFEST_KEYS = [
  "jobId",
  "jobIdentityHash",
  "mediaFingerprint",
  "sourceLanguage",
  "subtitleOptionsHash",
  "audioKey",
  "audioSha256",
  "audioMimeType",
  "audioDurationMs",
  "processedAudioDurationMs",
  "createdAt",
  "speechSegments",
  "mediaFilename",
] as const;

export interface Manifest {
  jobId: string;
  jobIdentityHash: string;
  mediaFingerprint: string;
  sourceLanguage: string;
  subtitleOptionsHash: string;
  audioKey: string;
  audioSha256: string;
  audioMimeType: string;
  audioDurationMs: number;
  processedAudioDurationMs: number;
  createdAt: string;
  speechSegments?: { origStartMs: number; collapsedStartMs: number; durationMs: number }[];
  mediaFilename: string;
}

export interface UploadedJob {
  jobId: string;
  jobIdentityHash: string;
  mediaFingerprint: string;
}

const bad = (message: string) => new HttpError(400, message);

function parseManifest(text: string): Manifest {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw bad("Manifest is not valid JSON");
  }
  if (!value || typeof value !== "object" || Array.isArray(value)) throw bad("Manifest must be a JSON object");
  const keys = Object.keys(value);
  const expected = MANIFEST_KEYS.filter((k) => k !== "speechSegments" || keys.includes(k));
  if (keys.join(",") !== expected.join(","))
    throw bad(`Manifest keys must be, in order: ${expected.join(", ")}; got ${keys.join(", ")}`);
  const m = value as Manifest;
  for (const key of ["audioDurationMs", "processedAudioDurationMs"] as const)
    if (typeof m[key] !== "number" || !(m[key] >= 0)) throw bad(`Manifest ${key} must be a number of milliseconds`);
  if (Number.isNaN(Date.parse(m.createdAt))) throw bad("Manifest createdAt must be an ISO 8601 time");
  if (m.speechSegments !== undefined && !Array.isArray(m.speechSegments))
    throw bad("Manifest speechSegments must be a list");
  return m;
}

function isWav(bytes: Buffer): boolean {
  return bytes.length >= 12 && bytes.toString("latin1", 0, 4) === "RIFF" && bytes.toString("latin1", 8, 12) === "WAVE";
}

/** Reads the multipart upload and answers its manifest, or fails with the first fault found. */
export async function checkUpload(job: UploadedJob, contentType: string, body: Buffer): Promise<Manifest> {
  if (!contentType.startsWith("multipart/form-data")) throw bad("Upload must be multipart/form-data");
  let form: FormData;
  try {
    form = await new Response(new Uint8Array(body), { headers: { "content-type": contentType } }).formData();
  } catch {
    throw bad("Upload is not a readable multipart form");
  }
  const manifestText = form.get("manifest");
  if (typeof manifestText !== "string") throw bad("Upload has no manifest field");
  const audio = form.get("audio");
  if (!audio || typeof audio === "string") throw bad("Upload has no audio file");
  if (audio.name !== "input_audio.wav") throw bad("Audio file must be named input_audio.wav");
  if (audio.type !== "audio/wav") throw bad("Audio file must be audio/wav");

  const manifest = parseManifest(manifestText);
  if (manifest.jobId !== job.jobId) throw bad("Manifest jobId does not match the job");
  if (manifest.jobIdentityHash !== job.jobIdentityHash) throw bad("Manifest jobIdentityHash does not match the job");
  if (manifest.mediaFingerprint !== job.mediaFingerprint) throw bad("Manifest mediaFingerprint does not match the job");
  if (manifest.audioKey !== `${job.jobId}/input_audio.wav`)
    throw bad("Manifest audioKey must be <jobId>/input_audio.wav");
  if (manifest.audioMimeType !== "audio/wav") throw bad("Manifest audioMimeType must be audio/wav");

  const bytes = Buffer.from(await audio.arrayBuffer());
  if (!isWav(bytes)) throw bad("Audio is not a WAV file (missing RIFF/WAVE header)");
  const sha = createHash("sha256").update(bytes).digest("hex");
  if (sha !== manifest.audioSha256) throw bad("Audio SHA-256 does not match the manifest");
  return manifest;
}
