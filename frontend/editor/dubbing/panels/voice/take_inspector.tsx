// The active take's settings: speaker, voice, emotion, speed with auto-fit,
// the fit of its audio, pitch and lead-in pad.
import { AlertTriangle } from "lucide-react";
import { Badge } from "../badge";
import { formatSeconds, formatSpeed } from "../format";
import { EMOTIONS, type DubbingState, type DubTakeView } from "../../state";
import { autoFit } from "./auto_fit";
import { SPEED_MAX, SPEED_MIN, SPEED_STEP, speedSlider } from "./speed_slider";
import { takeEmotion, takeSpeaker, takeVoice } from "./take_choices";
import { TakeSliderControl } from "./take_slider";
import { commitSlider, moveSlider, padSlider, pitchSlider, type TakeSlider } from "./take_sliders";
import { VoicePicker } from "./voice_picker";

const SELECT = "bg-background h-7 min-w-0 rounded-md border px-1 text-xs disabled:opacity-50";

function Field({ label, hint, children }: { label: string; hint?: React.ReactNode; children: React.ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-center justify-between text-xs">
        <span className="font-medium">{label}</span>
        {hint}
      </div>
      {children}
    </div>
  );
}

function SliderField({ state, take, slider }: { state: DubbingState; take: DubTakeView; slider: TakeSlider }) {
  const value = slider.value(take);
  return (
    <Field label={slider.label} hint={<span className="text-muted-foreground tabular-nums">{slider.hint(value)}</span>}>
      <TakeSliderControl
        label={slider.label}
        color={take.color}
        min={slider.min}
        max={slider.max}
        step={slider.step}
        mark={slider.mark}
        value={value}
        onMove={(v) => moveSlider(state, take, slider, v)}
        onCommit={(v) => commitSlider(state, take, slider, v)}
      />
    </Field>
  );
}

function FitSummary({ take }: { take: DubTakeView }) {
  return (
    <div className="text-muted-foreground flex flex-wrap items-center gap-1.5 text-xs" data-take-fit="">
      <span>audio {formatSeconds(take.effAudioSec)}</span>
      <span>/ slot {formatSeconds(take.slotSec)}</span>
      {take.overflow ? (
        <Badge tone="warn"> over by {formatSeconds(take.effAudioSec - take.slotSec)}</Badge>
      ) : take.slack ? (
        <Badge tone="muted">slack</Badge>
      ) : take.status === "ready" ? (
        <Badge tone="ok"> fits</Badge>
      ) : null}
    </div>
  );
}

export function TakeInspector({ state, take }: { state: DubbingState; take: DubTakeView }) {
  const named = state.speakers.filter((s) => s.speakerId);
  const voice = state.voices.find((v) => v.voiceId === take.voiceId);
  const speedTone = take.overflow ? "warn" : take.autoFit ? "default" : "muted";
  return (
    <section className="flex flex-col gap-3 p-3" aria-label="Take" data-take-inspector={take.takeId}>
      <header className="flex items-center justify-between gap-2">
        <h3 className="text-sm font-medium">Take · line {take.index}</h3>
        <select
          aria-label="Take speaker"
          className={SELECT}
          value={take.speakerId ?? ""}
          disabled={!takeSpeaker.enabled(state, take, "")}
          onChange={(e) => void takeSpeaker.perform(state, take, e.target.value)}
        >
          {!take.speakerId && <option value="">{take.speakerLabel}</option>}
          {named.map((s) => (
            <option key={s.speakerId} value={s.speakerId as string}>
              ● {s.label}
            </option>
          ))}
        </select>
      </header>
      <Field label="Voice">
        <VoicePicker
          label="Take voice"
          voices={state.voices}
          value={voice ? voice.voiceId : null}
          disabled={!takeVoice.enabled(state, take, "")}
          onChange={(id) => void takeVoice.perform(state, take, id)}
        />
      </Field>
      <Field label="Emotion">
        <select
          aria-label="Emotion"
          className={SELECT}
          value={take.emotion}
          onChange={(e) => void takeEmotion.perform(state, take, e.target.value)}
        >
          {EMOTIONS.map((e) => (
            <option key={e} value={e}>
              {e}
            </option>
          ))}
        </select>
      </Field>
      <Field
        label="Speed"
        hint={
          <span className="flex items-center gap-2">
            <Badge tone={speedTone}>{formatSpeed(take.speed)}</Badge>
            <label className="flex items-center gap-1">
              <button
                type="button"
                role="switch"
                aria-checked={take.autoFit}
                aria-label="Auto-fit"
                onClick={() => void autoFit.perform(state, take, !take.autoFit)}
                className="relative inline-flex h-4 w-7 items-center rounded-full border transition-colors"
                style={{ backgroundColor: take.autoFit ? take.color : undefined }}
              >
                <span
                  className={`bg-background block size-3 rounded-full shadow transition-transform ${
                    take.autoFit ? "translate-x-3" : "translate-x-0.5"
                  }`}
                />
              </button>
              Auto-fit
            </label>
          </span>
        }
      >
        <TakeSliderControl
          label="Speed"
          color={take.color}
          min={SPEED_MIN}
          max={SPEED_MAX}
          step={SPEED_STEP}
          mark={1}
          value={take.speed}
          disabled={!speedSlider.enabled(state, take, take.speed)}
          onMove={(v) => speedSlider.move(state, take, v)}
          onCommit={(v) => void speedSlider.perform(state, take, v)}
          trailing={
            <span className={`w-12 text-right text-xs tabular-nums ${take.overflow ? "text-destructive" : ""}`}>
              {formatSpeed(take.speed)}
            </span>
          }
        />
      </Field>
      <FitSummary take={take} />
      {take.bigOverflow && (
        <button
          type="button"
          onClick={() => state.setMode("subtitle")}
          className="flex items-start gap-1 rounded-md bg-amber-500/15 px-2 py-1.5 text-left text-xs text-amber-700 dark:text-amber-300"
        >
          <AlertTriangle className="mt-0.5 size-3 shrink-0" aria-hidden /> Too long to stretch cleanly — shorten the
          translation in Subtitle mode.
        </button>
      )}
      <SliderField state={state} take={take} slider={pitchSlider} />
      <SliderField state={state} take={take} slider={padSlider} />
    </section>
  );
}
