// Control routes, for a driver in another process (the window tests): the
// same levers the in-process tests pull on the double's object. Each request
// must carry the token the double made at start.
import { timingSafeEqual } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import type { Failure, ScriptStep } from "./backend";
import { HttpError, json, readJson } from "./http";
import type { AccountDouble, JoinAnswer } from "./server";

function tokenMatches(given: unknown, token: string): boolean {
  if (typeof given !== "string") return false;
  const a = Buffer.from(given);
  const b = Buffer.from(token);
  return a.length === b.length && timingSafeEqual(a, b);
}

export async function handleControl(double: AccountDouble, req: IncomingMessage, res: ServerResponse, path: string) {
  // Control is for local drivers, never for pages: no CORS headers are sent.
  if (!tokenMatches(req.headers["x-control-token"], double.controlToken))
    return json(res, 403, { error: "Control token required" });
  const body = req.method === "POST" ? await readJson(req) : {};
  const backend = double.backend;
  switch (`${req.method} ${path}`) {
    case "GET /log":
      return json(res, 200, double.log);
    case "GET /jobs":
      return json(
        res,
        200,
        [...backend.subtitleJobs.values(), ...backend.dubbingJobs.values()].map((j) => ({
          jobId: j.jobId,
          projectId: j.projectId,
          state: j.state,
        })),
      );
    case "POST /users": {
      const user = double.addUser(String(body.email ?? ""), String(body.password ?? ""));
      return json(res, 200, { id: user.id, email: user.email });
    }
    case "POST /revoke": {
      const user = double.users.find((u) => u.email === body.email);
      if (!user) throw new HttpError(404, "No such user");
      double.revokeSessions(user.id);
      return json(res, 200, {});
    }
    case "POST /push":
      return json(res, 200, {
        sent: double.pushUpdate(String(body.table), (body.record ?? {}) as Record<string, unknown>),
      });
    case "POST /join":
      double.joinAnswer = body.answer as JoinAnswer;
      return json(res, 200, {});
    case "POST /script":
      if (Array.isArray(body.subtitle)) backend.script.subtitle = body.subtitle as ScriptStep[];
      if (Array.isArray(body.dubbing)) backend.script.dubbing = body.dubbing as ScriptStep[];
      if ("stepMs" in body) backend.stepMs = typeof body.stepMs === "number" ? body.stepMs : null;
      return json(res, 200, {});
    case "POST /advance":
      return json(res, 200, { moved: backend.advance(String(body.jobId)) });
    case "POST /dub-audio": {
      // {audioBase64, durationMs} sets the audio of every dub segment; {} goes back to silence.
      if (body.audioBase64 === undefined) {
        backend.dubAudio = null;
        return json(res, 200, {});
      }
      const audio = typeof body.audioBase64 === "string" ? Buffer.from(body.audioBase64, "base64") : Buffer.alloc(0);
      const durationMs = body.durationMs;
      if (audio.length === 0 || typeof durationMs !== "number" || !(durationMs > 0))
        throw new HttpError(400, "audioBase64 and a positive durationMs are required");
      backend.dubAudio = { audio, durationMs };
      return json(res, 200, {});
    }
    case "POST /fail":
      backend.failures.push(body as unknown as Failure);
      return json(res, 200, {});
  }
  throw new HttpError(404, "No such control route");
}
