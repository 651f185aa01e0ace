// "Speakers & casting": a card per speaker with its avatar, name (editable
// when it has an id) and voice, then "Add speaker".
import { Pencil, Plus } from "lucide-react";
import { useRef, useState } from "react";
import { Badge, SpeakerAvatar } from "../badge";
import type { DubbingState, DubSpeakerView } from "../../state";
import { castVoice } from "./cast_voice";
import { addSpeaker, renameSpeaker } from "./speaker_actions";
import { VoicePicker } from "./voice_picker";

function SpeakerName({ state, speaker }: { state: DubbingState; speaker: DubSpeakerView }) {
  const [draft, setDraft] = useState<string | null>(null);
  // Escape closes the field; a blur that follows must not commit it.
  const cancelled = useRef(false);
  if (draft !== null)
    return (
      <input
        autoFocus
        aria-label="Speaker name"
        value={draft}
        onChange={(e) => setDraft(e.target.value)}
        onBlur={() => {
          if (!cancelled.current) void renameSpeaker.perform(state, speaker.speakerId, draft);
          setDraft(null);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") e.currentTarget.blur();
          else if (e.key === "Escape") {
            cancelled.current = true;
            e.currentTarget.blur();
          }
        }}
        className="bg-background h-6 min-w-0 flex-1 rounded border px-1 text-sm"
      />
    );
  return (
    <span className="flex min-w-0 items-center gap-1">
      <span className="truncate text-sm font-medium">{speaker.label}</span>
      {renameSpeaker.enabled(state, speaker.speakerId, "") && (
        <button
          type="button"
          title="Rename speaker"
          aria-label="Rename speaker"
          onClick={() => {
            cancelled.current = false;
            setDraft(speaker.label);
          }}
          className="hover:bg-accent rounded p-0.5"
        >
          <Pencil className="size-3" />
        </button>
      )}
    </span>
  );
}

export function SpeakersSection({ state }: { state: DubbingState }) {
  const diarized = state.speakers.filter((s) => s.origin === "diarized").length;
  return (
    <section className="flex flex-col gap-2 border-t p-3" aria-label="Speakers & casting">
      <header className="flex items-center justify-between">
        <h3 className="text-sm font-medium">Speakers &amp; casting</h3>
        <Badge tone="muted">{diarized} from diarization</Badge>
      </header>
      {state.speakers.map((speaker) => (
        <div
          key={speaker.speakerId ?? "none"}
          className="flex flex-col gap-1.5 rounded-md border p-2"
          data-speaker-card={speaker.speakerId ?? ""}
        >
          <div className="flex items-center gap-2">
            <SpeakerAvatar initials={speaker.initials} color={speaker.color} />
            <div className="flex min-w-0 flex-1 flex-col">
              <SpeakerName state={state} speaker={speaker} />
              <span className="text-muted-foreground text-[11px]">
                {speaker.speakerId ?? "—"} · {speaker.origin === "manual" ? "added" : "diarized"}
              </span>
            </div>
          </div>
          {castVoice.enabled(state, speaker.speakerId, "") && (
            <VoicePicker
              label={`Voice for ${speaker.label}`}
              voices={state.voices}
              value={speaker.voiceId}
              onChange={(id) => void castVoice.perform(state, speaker.speakerId, id)}
            />
          )}
        </div>
      ))}
      <button
        type="button"
        disabled={!addSpeaker.enabled(state)}
        onClick={() => void addSpeaker.perform(state)}
        className="hover:bg-accent inline-flex items-center justify-center gap-1 rounded-md border border-dashed py-1.5 text-xs disabled:opacity-50"
      >
        <Plus className="size-3" aria-hidden /> Add speaker
      </button>
    </section>
  );
}
