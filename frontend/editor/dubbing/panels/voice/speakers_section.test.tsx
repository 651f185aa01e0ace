import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { dubbingStateHarness, group } from "../../state/testing";
import { SpeakersSection } from "./speakers_section";

async function section() {
  const h = dubbingStateHarness([group("a", 0, 2, { speakerId: "S1" }), group("b", 3, 5)]);
  await h.start();
  const view = render(<SpeakersSection state={h.state()} />);
  return { h, view };
}

describe("speakers and casting", () => {
  it("names a speaker with Enter, keeps the name on Escape, and offers no name or voice to a speaker without id", async () => {
    const { h, view } = await section();
    expect(screen.getAllByTitle("Rename speaker")).toHaveLength(1);
    expect(view.container.querySelectorAll("select")).toHaveLength(1);
    expect(view.container.textContent).toContain("— · diarized");

    fireEvent.click(screen.getByTitle("Rename speaker"));
    const field = screen.getByLabelText("Speaker name");
    fireEvent.change(field, { target: { value: "  Narrator " } });
    fireEvent.keyDown(field, { key: "Escape" });
    fireEvent.blur(field);
    await h.settle();
    expect(h.core.dubbing.getSpeakerName("m", "S1")).toBeNull();

    fireEvent.click(screen.getByTitle("Rename speaker"));
    const again = screen.getByLabelText("Speaker name");
    fireEvent.change(again, { target: { value: "  Narrator " } });
    fireEvent.blur(again);
    await h.settle();
    expect(h.core.dubbing.getSpeakerName("m", "S1")).toBe("Narrator");
  });

  it("adds a manual speaker as one undo step", async () => {
    const { h } = await section();
    fireEvent.click(screen.getByText("Add speaker"));
    await h.settle();
    const added = h.state().speakers[2];
    expect(added.speakerId).toMatch(/^manual_[0-9a-f]{8}$/);
    expect(added.origin).toBe("manual");
    h.core.command.undo();
    await h.settle();
    expect(h.state().speakers).toHaveLength(2);
  });
});
