/** The parts of an audio context the audio engine uses; jsdom and Node have none. */
export class FakeAudioContext {
  currentTime = 0;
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
