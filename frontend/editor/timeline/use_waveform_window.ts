// The waveform peaks of the visible part of one element: asks for the
// waveform to be made when it is missing, re-reads on each progress event,
// and applies only the newest read.
import { useEffect, useRef, useState } from "react";
import { isResolved, type MediaAsset } from "../../editor_core/model";
import type { MediaArtifactService } from "../../services/media_artifact_service";
import type { WaveformManager } from "../../services/waveform_manager";

export type WaveformWindowStatus = "loading" | "partial" | "ready" | "failed";

export interface WaveformWindow {
  status: WaveformWindowStatus;
  peaks: number[] | null;
}

export interface WaveformSources {
  waveforms: Pick<WaveformManager, "getWaveformWindow" | "prioritize" | "subscribeWaveformProgress" | "ensureWaveform">;
  artifacts: Pick<MediaArtifactService, "ensureSubtitleMediaArtifacts">;
}

const DONE = new Set(["ready", "not_available", "failed"]);

export function useWaveformWindow({
  projectId,
  mediaId,
  startTime,
  endTime,
  waveformStatus,
  mediaAsset,
  sources,
}: {
  projectId: string;
  mediaId: string;
  startTime: number;
  endTime: number;
  waveformStatus: string | undefined;
  mediaAsset: MediaAsset | undefined;
  sources: WaveformSources;
}): WaveformWindow {
  const [state, setState] = useState<WaveformWindow>({ status: "loading", peaks: null });
  const generation = useRef(0);
  const resolved = !!mediaAsset && isResolved(mediaAsset);

  // Ask for the waveform to be made, at the front of the queue.
  useEffect(() => {
    if (!resolved || !mediaAsset || DONE.has(waveformStatus ?? "")) return;
    if (waveformStatus !== "generating") sources.artifacts.ensureSubtitleMediaArtifacts({ projectId, mediaAsset });
    sources.waveforms.prioritize(mediaId);
  }, [resolved, waveformStatus, mediaId, projectId, mediaAsset, sources]);

  useEffect(() => {
    if (!resolved || waveformStatus === "failed" || waveformStatus === "not_available") {
      setState({ status: "failed", peaks: null });
      return;
    }
    if (endTime <= startTime) return;
    let alive = true;
    const read = () => {
      const mine = ++generation.current;
      sources.waveforms
        .getWaveformWindow({ projectId, mediaId, startTime, endTime })
        .then((bytes) => {
          if (!alive || mine !== generation.current) return;
          if (bytes.byteLength === 0) return setState({ status: "loading", peaks: null });
          const peaks = Array.from(new Uint8Array(bytes));
          setState({ status: waveformStatus === "ready" ? "ready" : "partial", peaks });
        })
        .catch((error: unknown) => {
          if (!alive || mine !== generation.current) return;
          if (!waveformStatus || waveformStatus === "generating" || waveformStatus === "pending")
            return setState({ status: "loading", peaks: null });
          console.error("Waveform read failed:", error);
          setState({ status: "failed", peaks: null });
        });
    };
    read();
    const off = sources.waveforms.subscribeWaveformProgress({ mediaId }, (progress) => {
      if (progress.status === "failed") setState({ status: "failed", peaks: null });
      else read();
    });
    return () => {
      alive = false;
      off();
    };
  }, [resolved, waveformStatus, mediaId, projectId, startTime, endTime, sources]);

  return state;
}
