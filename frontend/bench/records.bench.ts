// Figures, each printed beside its anchor measured in the same run:
//   serialise + deserialise of a 5,000-cue project vs JSON text round trip of the same record;
//   1,000 summaries through the real commands vs one `ping` round trip ×1,000.
import { performance } from "node:perf_hooks";
import { afterAll, it } from "vitest";
import { createServices } from "../services";
import { createProject, deserializeProject, serializeProject } from "../services/storage";
import { openInvokeSession, type InvokeSession } from "../test/integration/invoke_platform";

function bigProject(cues: number) {
  const project = createProject({ name: "bench" });
  project.tracks.push({
    id: "subs",
    name: "Subtitles",
    type: "text",
    hidden: false,
    elements: Array.from({ length: cues }, (_, i) => ({
      id: `c${i}`,
      name: `Subtitle ${i + 1}`,
      type: "text",
      content: `Line number ${i} of the benchmark`,
      startTime: i * 2,
      duration: 1.9,
      trimStart: 0,
      trimEnd: 0,
      fontSize: 65,
      clauseGroupId: `g${i >> 2}`,
      clauseGroupIndex: i >> 2,
      sentenceIndex: i >> 3,
    })),
  });
  return project;
}

function best(runs: number, fn: () => void): number {
  let min = Infinity;
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    fn();
    min = Math.min(min, performance.now() - t);
  }
  return min;
}

let session: InvokeSession | undefined;
afterAll(() => session?.close());

it("prints the record figures", async () => {
  const project = bigProject(5000);
  const anchor = best(10, () => JSON.parse(JSON.stringify(serializeProject(project))));
  const roundTrip = best(10, () => deserializeProject(JSON.parse(JSON.stringify(serializeProject(project)))));
  console.log(
    `serialise+deserialise 5000 cues: ${roundTrip.toFixed(2)} ms (anchor JSON round trip ${anchor.toFixed(2)} ms, ratio ${(roundTrip / anchor).toFixed(2)})`,
  );

  session = await openInvokeSession();
  const services = createServices(session.platform);
  await services.userScope.setCurrentUser("bench");
  await services.userScope.ensureLayout();
  for (let i = 0; i < 1000; i++) {
    const p = createProject({ name: `P${i}` });
    await services.storage.saveProject(p);
  }
  let t = performance.now();
  for (let i = 0; i < 1000; i++) await services.commands("ping", {});
  const pings = performance.now() - t;
  t = performance.now();
  const summaries = await services.storage.loadAllProjectSummaries();
  const load = performance.now() - t;
  console.log(
    `${summaries.length} summaries via the real commands: ${load.toFixed(1)} ms (anchor 1000 pings ${pings.toFixed(1)} ms)`,
  );
}, 120_000);
