// JSON text of a large value made across several tasks, so that a
// megabyte-sized record does not hold up the page in one piece.
import { nextTask } from "../../platform/next_task";

/** How long one slice may run before the page gets a turn. */
export const SLICE_MS = 5;

type Obj = Record<string, unknown>;

/**
 * JSON text made before (in pieces), written as it is where it stands in a
 * value; it must stand within the levels the walk goes down.
 */
export class JsonText {
  constructor(readonly pieces: readonly string[]) {}
}

/**
 * The clock of one job's slices: several values stringified one after the
 * other with the same slicer share its slices, so no task runs the end of
 * one and the start of the next.
 */
export class TaskSlicer {
  private start = performance.now();

  constructor(private readonly sliceMs = SLICE_MS) {}

  get spent(): boolean {
    return performance.now() - this.start >= this.sliceMs;
  }

  async yield(): Promise<void> {
    await nextTask();
    this.start = performance.now();
  }
}

// Plain objects and arrays are walked; anything else (dates, class
// instances, values with toJSON) is written whole, as JSON.stringify would.
function isWalkable(value: unknown): value is Obj | unknown[] {
  if (typeof value !== "object" || value === null) return false;
  if (typeof (value as { toJSON?: unknown }).toJSON === "function") return false;
  if (Array.isArray(value)) return true;
  const proto = Object.getPrototypeOf(value) as unknown;
  return proto === Object.prototype || proto === null;
}

// Pushes the text of `value` onto `out`, walking `depth` levels of containers
// and writing what lies below whole; pauses (yields) after each whole piece,
// and yields text made before as its pieces, so they are not copied again.
function* emit(value: unknown, depth: number, out: string[]): Generator<readonly string[] | undefined, void, void> {
  if (value instanceof JsonText) {
    yield value.pieces;
    return;
  }
  if (depth <= 0 || !isWalkable(value)) {
    out.push(JSON.stringify(value) ?? "null");
    yield;
    return;
  }
  if (Array.isArray(value)) {
    out.push("[");
    for (let i = 0; i < value.length; i++) {
      if (i > 0) out.push(",");
      yield* emit(value[i], depth - 1, out);
    }
    out.push("]");
    return;
  }
  out.push("{");
  let first = true;
  for (const key of Object.keys(value)) {
    const item = value[key];
    const prefix = (first ? "" : ",") + JSON.stringify(key) + ":";
    if (item instanceof JsonText || (depth > 1 && isWalkable(item))) {
      out.push(prefix);
      yield* emit(item, depth - 1, out);
    } else {
      // Undefined, functions and symbols leave the key out.
      const text = JSON.stringify(item);
      if (text === undefined) continue;
      out.push(prefix + text);
      yield;
    }
    first = false;
  }
  out.push("}");
}

/**
 * The text of JSON.stringify(value) as pieces that join into it, made in
 * slices of the slicer's length with a macrotask between them. `depth`
 * levels of plain objects and arrays are walked piece by piece; what lies
 * deeper is written whole (keep those pieces small: one cue, not one
 * track), and a `JsonText` stands for its own pieces. The value must not
 * change until the promise settles: pass an immutable snapshot.
 */
export async function stringifyInPieces(value: unknown, depth: number, slicer = new TaskSlicer()): Promise<string[]> {
  // Each slice joins its own small pieces; large ones made before are kept as they are.
  const pieces: string[] = [];
  const out: string[] = [];
  const flush = () => {
    if (out.length > 0) pieces.push(out.join(""));
    out.length = 0;
  };
  for (const made of emit(value, depth, out)) {
    if (made) {
      flush();
      pieces.push(...made);
    }
    if (!slicer.spent) continue;
    flush();
    await slicer.yield();
  }
  flush();
  return pieces;
}
