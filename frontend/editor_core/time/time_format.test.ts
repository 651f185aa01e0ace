import { describe, expect, it } from "vitest";
import { formatTime, parseTime, snapToFrameClamped } from "./time_format";

describe("time format", () => {
  it.each([
    [3723.99, "HH:MM:SS:CS", undefined, "01:02:03:99"],
    [1.16, "HH:MM:SS:FF", 25, "00:00:01:04"],
    [0.29, "HH:MM:SS:CS", undefined, "00:00:00:29"],
    [125.5, "MM:SS", undefined, "02:05"],
    [3725, "HH:MM:SS", undefined, "01:02:05"],
  ] as const)("%f as %s", (t, format, fps, text) => {
    expect(formatTime(t, format, fps)).toBe(text);
  });

  it("shows every frame of an hour at 25 fps as its own number", () => {
    let wrong = 0;
    for (let f = 0; f < 90000; f++) {
      const t = f / 25;
      if (!formatTime(t, "HH:MM:SS:FF", 25).endsWith(`:${String(f % 25).padStart(2, "0")}`)) wrong++;
    }
    expect(wrong).toBe(0);
  });

  it.each([
    [0.99, 29.97, "00:00:00:29"],
    [0.999, 30, "00:00:00:29"],
    [1001 / 30000, 29.97, "00:00:00:01"],
    [59.99, 23.976, "00:00:59:23"],
  ])("%f s at %f fps shows a whole frame number", (t, fps, text) => {
    expect(formatTime(t, "HH:MM:SS:FF", fps)).toBe(text);
  });

  it("needs an fps for frames", () => {
    expect(() => formatTime(1, "HH:MM:SS:FF")).toThrow("FPS is required for HH:MM:SS:FF format");
  });

  it.each([
    ["01:02:03:99", "HH:MM:SS:CS", undefined, 3723.99],
    [" 00:01:30 ", "HH:MM:SS", undefined, 90],
    ["00:60", "MM:SS", undefined, null],
    ["00:00:00:100", "HH:MM:SS:CS", undefined, null],
    ["00:00:01:25", "HH:MM:SS:FF", 25, null],
    ["00:00:01:24", "HH:MM:SS:FF", 25, 1.96],
    ["00:-1:00", "HH:MM:SS", undefined, null],
    ["00:01", "HH:MM:SS", undefined, null],
    ["aa:01", "MM:SS", undefined, null],
  ] as const)("parses %s as %s", (text, format, fps, expected) => {
    const got = parseTime(text, format, fps);
    if (expected === null) expect(got).toBeNull();
    else expect(got).toBeCloseTo(expected, 9);
  });

  it("snaps and clamps to the timeline", () => {
    expect(snapToFrameClamped(1.013, 25, 10)).toBeCloseTo(1.0, 9);
    expect(snapToFrameClamped(12, 25, 10)).toBe(10);
    expect(snapToFrameClamped(-1, 25, 10)).toBe(0);
  });
});
