// How dubbing mode shows lengths and speeds.

/** Seconds with two decimals and "s"; a value that is not finite shows as 0.00s. */
export function formatSeconds(seconds: number): string {
  return `${(Number.isFinite(seconds) ? seconds : 0).toFixed(2)}s`;
}

/** A speed factor with at most two decimals, no trailing zeros, then "×". */
export function formatSpeed(speed: number): string {
  return `${String(Number((Number.isFinite(speed) ? speed : 1).toFixed(2)))}×`;
}
