/** The parts of an audio context the audio engine uses; jsdom and Node have none. */
export class FakeAudioContext {
  currentTime = 0;
  sampleRate = 48000;
  state: "running" | "suspended" | "closed" = "suspended";
  readonly destination = {};
  readonly started: { buffer: FakeBuffer; when: number; offset: number; duration: number }[] = [];

  createGain() {
    return { gain: { value: 1 }, connect() {}, disconnect() {} };
  }

  createBufferSource() {
    const started = this.started;
    const node = {
      buffer: null as FakeBuffer | null,
      onended: null as null | (() => void),
      stopped: false,
      connect() {},
      disconnect() {},
      start(when: number, offset = 0, duration = Infinity) {
        started.push({ buffer: node.buffer as FakeBuffer, when, offset, duration });
      },
      stop() {
        node.stopped = true;
      },
    };
    return node;
  }

  createBuffer(channels: number, length: number, sampleRate: number) {
    return new FakePcmBuffer(channels, length, sampleRate);
  }

  async resume() {
    this.state = "running";
  }

  async close() {
    this.state = "closed";
  }
}

export class FakeBuffer {
  constructor(
    readonly duration: number,
    readonly label: string,
  ) {}
}

/** An audio buffer with real sample storage. */
export class FakePcmBuffer {
  private readonly data: Float32Array[];
  constructor(
    readonly numberOfChannels: number,
    readonly length: number,
    readonly sampleRate: number,
  ) {
    this.data = Array.from({ length: numberOfChannels }, () => new Float32Array(length));
  }
  get duration() {
    return this.length / this.sampleRate;
  }
  getChannelData(channel: number) {
    return this.data[channel];
  }
}
