import { describe, expect, it } from "vitest";
import { cue } from "../../editor_core/testing/fixtures";
import { pairTranslations } from "./pairing";

const c = (id: string, start: number, group?: string) => cue(id, start, 1, { clauseGroupId: group });

describe("pairTranslations", () => {
  it("pairs by ordinal in the group, the group's last for extra source cues, by start without a group", () => {
    const source = [c("s1", 0, "g"), c("s2", 1, "g"), c("s3", 2, "g"), c("s4", 3, "h"), c("s5", 5), c("s6", 6)];
    const translation = [c("t2", 1.5, "g"), c("t1", 0, "g"), c("u", 5), c("v", 5)];
    const pairs = pairTranslations(source, translation);
    expect(Object.fromEntries([...pairs].map(([k, v]) => [k, v.id]))).toEqual({
      s1: "t1",
      s2: "t2",
      s3: "t2",
      s5: "u",
    });
  });
});
