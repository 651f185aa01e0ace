/**
 * Audio buffers of one shape, handed out again once their player is done with
 * them. Playing makes a handful of buffers instead of one per half second:
 * the web process frees dropped ones late (their samples live outside the
 * script heap), so playing ahead of real time piled up tens of megabytes.
 */
export class AudioBufferPool {
  private readonly idle: AudioBuffer[] = [];
  // Weak, so a buffer whose player never reports its end is simply collected.
  private readonly lent = new WeakSet<AudioBuffer>();

  constructor(
    private readonly context: BaseAudioContext,
    readonly channels: number,
    readonly frames: number,
    readonly sampleRate: number,
    private readonly keepIdle = 8,
  ) {}

  /** A buffer no one else holds: an idle one, or a new one when all are lent. */
  acquire(): AudioBuffer {
    const buffer = this.idle.pop() ?? this.context.createBuffer(this.channels, this.frames, this.sampleRate);
    this.lent.add(buffer);
    return buffer;
  }

  /** Gives a lent buffer back; a second release of one, or a stranger, is ignored. */
  release(buffer: AudioBuffer): void {
    if (!this.lent.delete(buffer)) return;
    if (this.idle.length < this.keepIdle) this.idle.push(buffer);
  }

  get idleCount(): number {
    return this.idle.length;
  }
}
