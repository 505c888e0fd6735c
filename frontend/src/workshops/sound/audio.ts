import { AudioPreview, type StartRender } from '../common/audioPreview';
import { offThread } from '../common/worker';
import type { SoundFile, SoundRules } from './rules';

/** What a preview says in the status line. */
export type PreviewReport = (text: string) => void;

/** How long the sound must stay unchanged before its preview is rendered ahead of Play. */
export const PREPARE_DELAY = 150;

const message = (error: unknown) => (error instanceof Error ? error.message : String(error));

/**
 * The Sound Editor's preview: a sound rendered to WAV in core.wasm in the workshops' worker,
 * played once through the web view's audio element by the workshops' shared audio preview. The
 * sound on screen is rendered ahead shortly after each change and loaded into the element, so
 * Play only has to start it; a sound that has not been rendered yet is rendered on Play.
 */
export class SoundPreview {
  private readonly audio: AudioPreview;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private closed = false;
  private prepared = false;
  playing = false;

  constructor(
    private readonly element: () => HTMLAudioElement | null,
    private readonly rules: SoundRules,
    private readonly onChange: (playing: boolean) => void,
  ) {
    this.audio = new AudioPreview(element);
  }

  private render(sound: SoundFile): StartRender {
    return () => ({
      result: offThread<Uint8Array>({ kind: 'soundWav', sound }, () => this.rules.renderWav(sound)).then((wav) => new Blob([wav as Uint8Array<ArrayBuffer>], { type: 'audio/wav' })),
      // One short call into core: there is nothing to stop half way.
      cancel: () => {},
    });
  }

  /** The sound on screen changed: render its preview ahead once it has been still a moment (the first at once). */
  prepare(sound: SoundFile): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    if (this.closed) return;
    const delay = this.prepared ? PREPARE_DELAY : 0;
    this.prepared = true;
    this.timer = setTimeout(() => {
      this.timer = null;
      // A failure shows when Play renders the sound itself.
      this.audio.prepare(JSON.stringify(sound), this.render(sound)).catch(() => {});
    }, delay);
  }

  async play(sound: SoundFile, chip: string, report: PreviewReport): Promise<void> {
    if (!this.element() || typeof URL.createObjectURL !== 'function') {
      this.stop();
      report('Audio preview is not available in this runtime');
      return;
    }
    this.audio.play(JSON.stringify(sound), this.render(sound), {
      onPlaying: () => {
        this.setPlaying(true);
        report(`Playing ${chip} preview`);
      },
      onEnded: () => this.setPlaying(false),
      onFailed: (error, stage) => {
        this.setPlaying(false);
        report(stage === 'render' ? `Audio preview could not be rendered — ${message(error)}` : `Audio preview could not start — ${message(error)}`);
      },
    });
  }

  /** Ends the preview; there is no looping, so it also ends by itself. */
  stop(): void {
    this.audio.stop();
    if (this.playing) this.setPlaying(false);
  }

  /** The editor is closing: renders on their way are dropped and the audio is let go. */
  close(): void {
    this.closed = true;
    if (this.timer) clearTimeout(this.timer);
    this.stop();
    this.audio.close();
  }

  private setPlaying(playing: boolean) {
    this.playing = playing;
    this.onChange(playing);
  }
}
