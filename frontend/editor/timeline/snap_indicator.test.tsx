import { act, render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { LABEL_COLUMN_WIDTH } from "./geometry";
import { createGestureStore, showGesture } from "./gesture_view";
import { SnapIndicator } from "./snap_indicator";

describe("SnapIndicator", () => {
  it("stands at the snapped time and, hidden, keeps its place through a scroll", () => {
    const gesture = createGestureStore();
    const props = { gesture, snappingEnabled: true, zoomLevel: 1, height: 100 };
    const view = render(<SnapIndicator {...props} scrollLeft={0} />);
    const line = () => view.container.firstElementChild as HTMLElement;
    act(() => showGesture(gesture, { snapPoint: { time: 2, type: "element-start" } }));
    expect(line().style.opacity).toBe("1");
    expect(line().style.transform).toBe(`translateX(${LABEL_COLUMN_WIDTH + 100}px)`);
    act(() => showGesture(gesture, { snapPoint: null }));
    view.rerender(<SnapIndicator {...props} scrollLeft={40} />);
    expect(line().style.opacity).toBe("0");
    expect(line().style.transform).toBe(`translateX(${LABEL_COLUMN_WIDTH + 100}px)`);
    act(() => showGesture(gesture, { snapPoint: { time: 3, type: "playhead" } }));
    expect(line().style.transform).toBe(`translateX(${LABEL_COLUMN_WIDTH + 150 - 40}px)`);
  });
});
