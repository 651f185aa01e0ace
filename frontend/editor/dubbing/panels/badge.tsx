// The small badges of dubbing mode, in five tones.
import type { ReactNode } from "react";

export type BadgeTone = "default" | "muted" | "warn" | "amber" | "ok" | "destructive";

const TONES: Record<BadgeTone, string> = {
  default: "bg-secondary text-secondary-foreground",
  muted: "bg-muted text-muted-foreground",
  warn: "bg-destructive/15 text-destructive",
  amber: "bg-amber-500/15 text-amber-600 dark:text-amber-400",
  ok: "bg-emerald-500/15 text-emerald-600 dark:text-emerald-400",
  destructive: "bg-destructive text-white",
};

export function Badge({
  tone = "default",
  title,
  children,
  className = "",
}: {
  tone?: BadgeTone;
  title?: string;
  children: ReactNode;
  className?: string;
}) {
  return (
    <span
      title={title}
      data-badge={tone}
      className={`inline-flex items-center gap-1 rounded px-1.5 py-0.5 text-[11px] leading-none font-medium whitespace-nowrap ${TONES[tone]} ${className}`}
    >
      {children}
    </span>
  );
}

/** Three bouncing dots, for a take being generated. */
export function BouncingDots({ color = "currentColor" }: { color?: string }) {
  return (
    <span className="inline-flex items-end gap-0.5" aria-hidden data-generating-dots="">
      {[0, 150, 300].map((delay) => (
        <span
          key={delay}
          className="size-1 animate-bounce rounded-full"
          style={{ backgroundColor: color, animationDelay: `${delay}ms` }}
        />
      ))}
    </span>
  );
}

/** A speaker's round avatar: initials on the speaker colour, with an optional halo. */
export function SpeakerAvatar({
  initials,
  color,
  size = 28,
  halo = true,
}: {
  initials: string;
  color: string;
  size?: number;
  halo?: boolean;
}) {
  return (
    <span
      aria-hidden
      className="inline-flex shrink-0 items-center justify-center rounded-full text-[10px] font-semibold text-white"
      style={{
        width: size,
        height: size,
        backgroundColor: color,
        boxShadow: halo ? `0 0 0 3px color-mix(in oklch, ${color} 18%, transparent)` : undefined,
      }}
    >
      {initials}
    </span>
  );
}
