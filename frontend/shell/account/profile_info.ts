// What the avatar shows: the name, the initials and the credit ring.
import type { Usage } from "../../services/account/auth_store";

export function displayNameOf(profileName: string | null | undefined, email: string | null | undefined): string | null {
  return profileName || email || null;
}

export function initialsOf(name: string | null): string {
  if (!name) return "TL";
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length >= 2) return (words[0][0] + words[1][0]).toUpperCase();
  return name.trim().slice(0, 2).toUpperCase();
}

export const RING_RADIUS = 47.5;
export const RING_CIRCUMFERENCE = 2 * Math.PI * RING_RADIUS;

export interface CreditRing {
  share: number;
  percent: number | null;
  /** The arc's dash offset, or null when no arc is drawn. */
  dashOffset: number | null;
}

export function creditRing(usage: Usage | null): CreditRing {
  const known = usage !== null && usage.totalCredits > 0;
  const share = known ? Math.min(1, Math.max(0, usage.availableCredits / usage.totalCredits)) : 0;
  return {
    share,
    percent: usage ? Math.round(share * 100) : null,
    dashOffset: known ? RING_CIRCUMFERENCE * (1 - share) : null,
  };
}
