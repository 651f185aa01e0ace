// JSON text of a large value made across several tasks, so that a
// megabyte-sized record does not hold up the page in one piece.

/** How long one slice may run before the page gets a turn. */
export const SLICE_MS = 8;

type Obj = Record<string, unknown>;

/** A plain macrotask: lets input and painting run (timers clamp when nested). */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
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
// and writing what lies below whole; pauses (yields) after each whole piece.
function* emit(value: unknown, depth: number, out: string[]): Generator<void, void, void> {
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
    if (depth > 1 && isWalkable(item)) {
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
 * The same text as JSON.stringify(value), made in slices of about `sliceMs`
 * with a macrotask between them. `depth` levels of plain objects and arrays
 * are walked piece by piece; what lies deeper is written whole (keep those
 * pieces small: one cue, not one track). The value must not change until the
 * promise settles: pass an immutable snapshot.
 */
export async function stringifyInSlices(value: unknown, depth: number, sliceMs = SLICE_MS): Promise<string> {
  // Each slice joins its own pieces, so the last join only copies a few large strings.
  const slices: string[] = [];
  const out: string[] = [];
  let sliceStart = performance.now();
  for (const _ of emit(value, depth, out)) {
    if (performance.now() - sliceStart < sliceMs) continue;
    slices.push(out.join(""));
    out.length = 0;
    await nextTask();
    sliceStart = performance.now();
  }
  slices.push(out.join(""));
  return slices.join("");
}
