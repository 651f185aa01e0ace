// The "Captions" panel: the look of every subtitle of the project (position,
// width, font, weight, slant, size, outline, background) and the two
// presentation switches. Before there are cues it stores the project's
// defaults for the next generation.
import { Check, ChevronDown } from "lucide-react";
import { Select, Slider, Switch } from "radix-ui";
import { useMemo, useRef, useState, useSyncExternalStore, type ReactNode } from "react";
import { useStore } from "zustand";
import type { SubtitleStyle } from "../../../editor_core/stores/cue_style";
import { useActiveProject, useEditorPage } from "../../page/editor_context";
import { usePanelReady } from "../../page/panel_readiness";
import { subtitleDisplayStore } from "../../presentation";
import { firstSubtitleCue, type StyleTarget } from "./apply_style";
import { createStyleEditor } from "./style_editor";
import {
  FONT_CHOICES,
  FONT_SIZE,
  MAX_WIDTH,
  POSITION_PERCENT,
  positionPercent,
  positionYOfPercent,
  type FontChoice,
} from "./style_rules";
import "./web_fonts";

const STRIP_LABEL = "Strip trailing clause punctuation";
const MERGE_LABEL = "Merge short cues in preview and export";
const STRIP_TIP = "Hide trailing commas, semicolons, and colons in the preview and exported files.";
const MERGE_TIP =
  "Merge cues shorter than 1.0s with their neighbor in the preview and exported files when the combined text fits the line budget. Cross-speaker merges use “ / ”. Skipped when text would overflow. Canonical cues on the timeline are untouched.";

function Section(props: { title: string; aside?: ReactNode; children?: ReactNode }) {
  return (
    <section className="flex flex-col gap-3 border-b px-4 py-3 last:border-b-0">
      <div className="flex items-center justify-between">
        <h3 className="text-muted-foreground text-xs font-semibold tracking-wide uppercase">{props.title}</h3>
        {props.aside}
      </div>
      {props.children}
    </section>
  );
}

/** A section with a switch in its header; its controls show while it is on. */
function SwitchedSection(props: { title: string; on: boolean; onChange(on: boolean): void; children: ReactNode }) {
  return (
    <Section
      title={props.title}
      aside={<LabelledSwitch ariaLabel={props.title} checked={props.on} onChange={props.onChange} />}
    >
      {props.on && props.children}
    </Section>
  );
}

function StyleSlider(props: {
  label: string;
  ariaLabel?: string;
  min: number;
  max: number;
  step?: number;
  value: number;
  unit?: string;
  onDrag(value: number): void;
  onRelease(): void;
}) {
  return (
    <div className="flex flex-col gap-1.5">
      <div className="flex justify-between text-sm">
        <span>{props.label}</span>
        <span className="text-muted-foreground tabular-nums">
          {props.value}
          {props.unit}
        </span>
      </div>
      <Slider.Root
        data-style-slider={props.ariaLabel ?? props.label}
        className="relative flex h-4 w-full touch-none items-center select-none"
        min={props.min}
        max={props.max}
        step={props.step ?? 1}
        value={[props.value]}
        onValueChange={([v]) => props.onDrag(v)}
        onValueCommit={() => props.onRelease()}
      >
        <Slider.Track className="bg-muted relative h-1 grow rounded-full">
          <Slider.Range className="bg-primary absolute h-full rounded-full" />
        </Slider.Track>
        <Slider.Thumb
          aria-label={props.ariaLabel ?? props.label}
          className="bg-background border-primary focus-visible:ring-primary block size-3.5 rounded-full border outline-none focus-visible:ring-2"
        />
      </Slider.Root>
    </div>
  );
}

function LabelledSwitch(props: {
  label?: string;
  ariaLabel: string;
  title?: string;
  checked: boolean;
  onChange(on: boolean): void;
}) {
  return (
    <label className="flex items-center justify-between gap-2 text-sm" title={props.title}>
      {props.label && <span>{props.label}</span>}
      <Switch.Root
        aria-label={props.ariaLabel}
        checked={props.checked}
        onCheckedChange={props.onChange}
        className="bg-muted data-[state=checked]:bg-primary relative h-5 w-9 shrink-0 rounded-full transition-colors"
      >
        <Switch.Thumb className="bg-background block size-4 translate-x-0.5 rounded-full shadow transition-transform data-[state=checked]:translate-x-[18px]" />
      </Switch.Root>
    </label>
  );
}

function FontSelect(props: { value: string; onChange(family: string): void }) {
  const groups = useMemo(() => {
    const byGroup = new Map<string, FontChoice[]>();
    for (const f of FONT_CHOICES) byGroup.set(f.group, [...(byGroup.get(f.group) ?? []), f]);
    return [...byGroup];
  }, []);
  return (
    <div className="flex flex-col gap-1.5">
      <span className="text-sm">Font</span>
      <Select.Root value={props.value} onValueChange={props.onChange}>
        <Select.Trigger
          aria-label="Font"
          className="bg-background flex h-8 items-center justify-between rounded-md border px-2 text-sm"
          style={{ fontFamily: props.value }}
        >
          <Select.Value placeholder="Select a font" />
          <ChevronDown className="size-4 opacity-60" aria-hidden />
        </Select.Trigger>
        <Select.Portal>
          <Select.Content position="popper" className="bg-popover z-50 rounded-md border p-1 shadow-md">
            <Select.Viewport>
              {groups.map(([group, fonts]) => (
                <Select.Group key={group}>
                  <Select.Label className="text-muted-foreground px-2 py-1 text-xs">{group}</Select.Label>
                  {fonts.map((f) => (
                    <Select.Item
                      key={f.family}
                      value={f.family}
                      style={{ fontFamily: f.family }}
                      className="data-[highlighted]:bg-accent flex cursor-default items-center gap-2 rounded-sm px-2 py-1 text-sm outline-none"
                    >
                      <Select.ItemText>{f.family}</Select.ItemText>
                      <Select.ItemIndicator>
                        <Check className="size-3.5" aria-hidden />
                      </Select.ItemIndicator>
                    </Select.Item>
                  ))}
                </Select.Group>
              ))}
            </Select.Viewport>
          </Select.Content>
        </Select.Portal>
      </Select.Root>
    </div>
  );
}

const TOGGLE =
  "h-8 w-8 rounded-md border text-sm aria-pressed:bg-primary aria-pressed:text-primary-foreground hover:bg-accent";

export function CaptionStylePanel() {
  const { core, services, projectId, readiness } = useEditorPage();
  usePanelReady(readiness, "Caption style", true);
  const { jobs, style: styles } = services.subtitleStores;
  const trackMap = useStore(jobs, (s) => s.subtitleTrackMap);
  const mappings = useMemo(
    () => Object.values(trackMap).filter((m) => m.projectId === projectId),
    [trackMap, projectId],
  );
  // Re-rendered by the stored style, the canvas and the cues' look.
  useStore(styles, (s) => s.projectStyles[projectId]);
  useActiveProject(core);
  const target: StyleTarget = { core, styles, projectId, mappings };
  const targetRef = useRef(target);
  targetRef.current = target;
  const firstCue = useSyncExternalStore(
    (onChange) => core.subtitle.subscribe({ kinds: ["structural", "style-edit"] }, onChange),
    () => firstSubtitleCue(targetRef.current),
  );
  const [editor] = useState(() => createStyleEditor(() => targetRef.current));
  const display = subtitleDisplayStore(services.preferences);
  const strip = useStore(display, (s) => s.stripTrailingClausePunctuation);
  const merge = useStore(display, (s) => s.presentationMergeEnabled);

  const style = editor.current();
  const height = core.project.getActiveOrNull()?.settings.canvasSize.height ?? 1080;
  const drag = (patch: Partial<SubtitleStyle>) => editor.drag(patch);
  const release = () => editor.release();

  return (
    <div className="flex flex-col" data-caption-style="">
      {!firstCue && (
        <p className="text-muted-foreground m-4 mb-0 rounded-md border border-dashed p-3 text-xs">
          No generated subtitle cues yet. Changes here are saved as defaults and will be applied automatically the next
          time you generate subtitles.
        </p>
      )}
      <Section title="Position">
        <StyleSlider
          label="Position Y"
          min={POSITION_PERCENT.min}
          max={POSITION_PERCENT.max}
          unit="%"
          value={positionPercent(style.positionY, height)}
          onDrag={(p) => drag({ positionY: positionYOfPercent(p, height) })}
          onRelease={release}
        />
        <StyleSlider
          label="Width"
          min={MAX_WIDTH.min}
          max={MAX_WIDTH.max}
          step={5}
          unit="%"
          value={style.maxWidth ?? MAX_WIDTH.unset}
          onDrag={(maxWidth) => drag({ maxWidth })}
          onRelease={release}
        />
      </Section>
      <Section title="Style">
        <FontSelect value={style.fontFamily} onChange={(fontFamily) => editor.change({ fontFamily })} />
        <div className="flex flex-col gap-1.5">
          <span className="text-sm">Weight</span>
          <div className="flex gap-1">
            <button
              type="button"
              aria-pressed={style.fontWeight === "bold"}
              className={`${TOGGLE} font-bold`}
              onClick={() => editor.change({ fontWeight: style.fontWeight === "bold" ? "normal" : "bold" })}
            >
              B
            </button>
            <button
              type="button"
              aria-pressed={style.fontStyle === "italic"}
              className={`${TOGGLE} italic`}
              onClick={() => editor.change({ fontStyle: style.fontStyle === "italic" ? "normal" : "italic" })}
            >
              I
            </button>
          </div>
        </div>
        <StyleSlider
          label="Size"
          min={FONT_SIZE.min}
          max={FONT_SIZE.max}
          value={style.fontSize}
          onDrag={(fontSize) => drag({ fontSize })}
          onRelease={release}
        />
      </Section>
      <SwitchedSection title="Outline" on={style.strokeWidth > 0} onChange={(on) => editor.setOutline(on)}>
        <StyleSlider
          label="Width"
          ariaLabel="Outline width"
          min={1}
          max={6}
          value={style.strokeWidth}
          onDrag={(strokeWidth) => drag({ strokeWidth })}
          onRelease={release}
        />
      </SwitchedSection>
      <SwitchedSection
        title="Background"
        on={style.backgroundColor !== "transparent"}
        onChange={(on) => editor.setBackground(on)}
      >
        <StyleSlider
          label="Opacity"
          min={0}
          max={100}
          unit="%"
          value={Math.round(style.opacity * 100)}
          onDrag={(p) => drag({ opacity: p / 100 })}
          onRelease={release}
        />
      </SwitchedSection>
      <Section title="Formatting">
        {[
          {
            label: "Strip ending",
            aria: STRIP_LABEL,
            tip: STRIP_TIP,
            on: strip,
            set: display.getState().setStripTrailingClausePunctuation,
          },
          {
            label: "Merge short",
            aria: MERGE_LABEL,
            tip: MERGE_TIP,
            on: merge,
            set: display.getState().setPresentationMergeEnabled,
          },
        ].map((f) => (
          <LabelledSwitch
            key={f.label}
            label={f.label}
            ariaLabel={f.aria}
            title={f.tip}
            checked={f.on}
            onChange={f.set}
          />
        ))}
      </Section>
    </div>
  );
}
