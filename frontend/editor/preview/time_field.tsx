// The current time as a button that turns into a time-code field: Enter seeks
// where the text says, Escape leaves it, a text that does not read is marked.
import { useId, useRef, useState, type KeyboardEvent } from "react";
import { formatTime, parseTime } from "../../editor_core/time/time_format";
import { ownsKeys } from "../actions";

export interface TimeFieldProps {
  time: number;
  duration?: number;
  fps: number;
  onTimeChange(change: { time: number }): void;
  className?: string;
  disabled?: boolean;
}

const FORMAT = "HH:MM:SS:FF" as const;

/** The time a typed text stands for, clamped to the duration; null when it does not read. */
export function readTimeCode(text: string, fps: number, duration?: number): number | null {
  const time = parseTime(text, FORMAT, fps);
  if (time === null) return null;
  const upper = duration !== undefined && duration >= 0 ? duration : Infinity;
  return Math.min(Math.max(0, time), upper);
}

export function TimeField({ time, duration, fps, onTimeChange, className = "", disabled }: TimeFieldProps) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState("");
  const [invalid, setInvalid] = useState(false);
  const committed = useRef(false);
  const hintId = useId();
  const rate = fps > 0 ? fps : 30;
  const shown = formatTime(time, FORMAT, rate);

  const start = () => {
    if (disabled) return;
    committed.current = false;
    setText(shown);
    setInvalid(false);
    setEditing(true);
  };
  const commit = () => {
    const value = readTimeCode(text, rate, duration);
    if (value === null) {
      setInvalid(true);
      return false;
    }
    onTimeChange({ time: value });
    setEditing(false);
    return true;
  };
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      committed.current = commit();
    } else if (e.key === "Escape") {
      e.preventDefault();
      committed.current = true;
      setEditing(false);
    }
  };

  if (!editing) {
    return (
      <button
        type="button"
        title={disabled ? undefined : "Click to edit time"}
        disabled={disabled}
        // The key dispatcher leaves Enter and Space to this button: they open the field, not a shortcut.
        {...ownsKeys("enter", "space")}
        onClick={start}
        className={`rounded px-1 font-mono tabular-nums hover:bg-black/10 disabled:opacity-60 ${className}`}
      >
        {shown}
      </button>
    );
  }
  return (
    <>
      <input
        autoFocus
        aria-label="Current time"
        aria-invalid={invalid}
        aria-describedby={hintId}
        value={text}
        size={Math.max(1, text.length + 1)}
        onFocus={(e) => e.currentTarget.select()}
        onChange={(e) => {
          setText(e.target.value);
          setInvalid(false);
        }}
        onKeyDown={onKeyDown}
        onBlur={() => {
          if (!committed.current) commit();
          committed.current = false;
        }}
        className={`rounded border bg-transparent px-1 font-mono tabular-nums outline-none ${
          invalid ? "border-destructive text-destructive" : "border-input"
        } ${className}`}
      />
      <span id={hintId} className="sr-only">
        {`hh:mm:ss:ff, frames below ${Math.ceil(rate)}`}
      </span>
    </>
  );
}
