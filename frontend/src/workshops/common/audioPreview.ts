import { wavHeader } from './wav';

/**
 * The workshops' audio preview: audio rendered in the workshops' worker and played through the
 * web view's own audio element. A render may hand on parts before its whole (a song's first
 * seconds), which play at once and are swapped for longer audio where the listener has got to;
 * a newer play cancels the render before it; the last whole render is kept, so playing the same
 * thing again replays it without rendering. Object URLs are released as their audio is replaced.
 */

/** A render of preview audio in progress. */
export interface AudioRender {
  /** The whole audio as a WAV Blob; null when the render was cancelled. */
  result: Promise<Blob | null>;
  cancel(): void;
  /** Asks for the part rendered so far: the audio heard is running out. */
  more?(): void;
}

/** Starts a render; `part` takes the audio the render hands on before its whole. */
export type StartRender = (part: (audio: Blob) => void) => AudioRender;

export interface PlayOptions {
  /** Where in the audio to start, in seconds. */
  at?: number;
  /** Whether the whole audio loops (a part never does). */
  loop?: boolean;
  /** The audio has started, or longer audio has taken over: `fresh` when it was rendered for this play rather than replayed. */
  onPlaying?(fresh: boolean): void;
  /** The whole render has arrived. */
  onRendered?(): void;
  /** The audio played to its end. */
  onEnded?(): void;
  /** The render failed, or the element would not play; the preview has stopped. */
  onFailed?(error: unknown, stage: 'render' | 'play'): void;
}

/** Seconds of audio left at which a render still going is asked for what it has made since. */
const RUNNING_OUT = 1.5;

export class AudioPreview {
  private job: AudioRender | null = null;
  private kept: { key: string; url: string } | null = null;
  private partUrl: string | null = null;
  private session = 0;
  /** Paused by the user: audio that takes over stays paused where it is. */
  private held = false;

  constructor(private readonly element: () => HTMLAudioElement | null) {}

  /** Whether a render is on its way. */
  get rendering(): boolean {
    return this.job !== null;
  }

  /** Whether audio of the last play is sounding: from its play to its end or a stop. */
  get playing(): boolean {
    return this.sounding;
  }
  private sounding = false;
  private prepared = 0;

  private available(a: HTMLAudioElement | null): a is HTMLAudioElement {
    return !!a && typeof URL.createObjectURL === 'function';
  }

  /**
   * The page's audio output is made ready on a moment of silence, muted, so the first play
   * waits for nothing but its render.
   */
  warmUp(): void {
    const a = this.element();
    if (!this.available(a) || typeof a.play !== 'function') return;
    const frames = 441;
    const silence = URL.createObjectURL(new Blob([wavHeader(frames, 1, 44100), new Int16Array(frames)], { type: 'audio/wav' }));
    a.muted = true;
    a.src = silence;
    void Promise.resolve(a.play())
      .catch(() => {})
      .finally(() => {
        if (a.src === silence) {
          a.pause();
          a.removeAttribute('src');
        }
        a.muted = false;
        URL.revokeObjectURL(silence);
      });
  }

  /**
   * Plays `key`'s audio: the kept render when it is `key`'s, else a new render from `render`.
   * Answers false when there is no audio element to play through.
   */
  play(key: string, render: StartRender, options: PlayOptions = {}): boolean {
    this.stop();
    const a = this.element();
    if (!this.available(a)) return false;
    const session = ++this.session;
    const current = () => session === this.session;
    const at = options.at ?? 0;
    // Each source given to the element counts: a play cut short because longer audio took over
    // is no failure.
    let loads = 0;
    const start = async (url: string, time: number, loop: boolean, fresh: boolean) => {
      const load = ++loads;
      a.loop = loop;
      if (a.src !== url) a.src = url;
      a.currentTime = time;
      try {
        await a.play();
        if (current() && load === loads) options.onPlaying?.(fresh);
      } catch (error) {
        if (!current() || load !== loads) return;
        this.stop();
        options.onFailed?.(error, 'play');
      }
    };
    this.sounding = true;
    a.onended = () => {
      if (!current()) return;
      // A part ran out before the render could hand on more: the rest continues from its end.
      if (this.job) return this.job.more?.();
      this.sounding = false;
      options.onEnded?.();
    };
    if (this.kept?.key === key) {
      void start(this.kept.url, at, !!options.loop, false);
      return true;
    }

    let heard = false;
    let asked = false;
    /** Longer audio takes over where the listener is, so the swap is not heard as a restart. */
    const takeOver = (url: string, loop: boolean) => {
      const time = a.ended ? a.duration : a.currentTime;
      loads++;
      a.loop = loop;
      a.src = url;
      a.currentTime = time;
      if (!this.held) void start(url, time, loop, true);
    };
    const hear = (url: string, loop: boolean) => {
      if (heard) return takeOver(url, loop);
      heard = true;
      void start(url, at, loop, true);
    };
    a.ontimeupdate = () => {
      if (!current() || !this.job || asked || !Number.isFinite(a.duration)) return;
      if (a.duration - a.currentTime < RUNNING_OUT) {
        asked = true;
        this.job.more?.();
      }
    };
    const job = render((audio) => {
      if (!current()) return;
      const url = URL.createObjectURL(audio);
      const before = this.partUrl;
      this.partUrl = url;
      asked = false;
      hear(url, false);
      if (before) URL.revokeObjectURL(before);
    });
    this.job = job;
    job.result.then(
      (audio) => {
        if (!current()) return;
        this.job = null;
        if (!audio) return;
        if (this.kept) URL.revokeObjectURL(this.kept.url);
        this.kept = { key, url: URL.createObjectURL(audio) };
        hear(this.kept.url, !!options.loop);
        this.dropPart();
        options.onRendered?.();
      },
      (error) => {
        if (!current()) return;
        this.stop();
        options.onFailed?.(error, 'render');
      },
    );
    return true;
  }

  /**
   * Renders `key`'s audio ahead and keeps it, so a play of it only has to start it; while
   * nothing sounds the element is given it to load. A play or another prepare since then has
   * its own render, and this one's audio is dropped.
   */
  async prepare(key: string, render: StartRender): Promise<void> {
    if (this.kept?.key === key || !this.available(this.element())) return;
    const prepared = ++this.prepared;
    const session = this.session;
    const audio = await render(() => {}).result;
    if (!audio || prepared !== this.prepared || session !== this.session || this.kept?.key === key) return;
    if (this.kept) URL.revokeObjectURL(this.kept.url);
    this.kept = { key, url: URL.createObjectURL(audio) };
    const a = this.element();
    if (a && !this.sounding) a.src = this.kept.url;
  }

  private dropPart(): void {
    if (this.partUrl) URL.revokeObjectURL(this.partUrl);
    this.partUrl = null;
  }

  pause(): void {
    this.held = true;
    this.element()?.pause();
  }

  /** Resumes paused audio where it was. */
  resume(): Promise<void> {
    this.held = false;
    const a = this.element();
    return a ? a.play() : Promise.resolve();
  }

  /** Cancels the render on its way and pauses the audio; `rewind` goes back to its start. */
  stop(rewind = false): void {
    this.session++;
    this.held = false;
    this.sounding = false;
    this.job?.cancel();
    this.job = null;
    const a = this.element();
    if (!a) return;
    a.pause();
    if (rewind) a.currentTime = 0;
  }

  /** The screen is closing: the render is dropped and the audio let go. */
  close(): void {
    this.stop();
    this.prepared++;
    const a = this.element();
    if (a) {
      a.onended = null;
      a.ontimeupdate = null;
      a.removeAttribute('src');
      a.load?.();
    }
    this.dropPart();
    if (this.kept) URL.revokeObjectURL(this.kept.url);
    this.kept = null;
  }
}
