import { offThread } from '../common/worker';
import type { SoundFile, SoundRules } from './rules';

/** What a preview says in the status line. */
export type PreviewReport = (text: string) => void;

/**
 * The Sound Editor's preview: a sound rendered to WAV in core.wasm in the workshops' worker,
 * played once through the web view's audio element. A new play replaces the one before; the
 * element's object URL is released on stop, at the end and when the editor closes.
 */
export class SoundPreview {
  private url: string | null = null;
  private request = 0;
  playing = false;

  constructor(
    private readonly element: () => HTMLAudioElement | null,
    private readonly rules: SoundRules,
    private readonly onChange: (playing: boolean) => void,
  ) {}

  async play(sound: SoundFile, chip: string, report: PreviewReport): Promise<void> {
    const request = ++this.request;
    this.stop(false);
    const audio = this.element();
    if (!audio || typeof URL.createObjectURL !== 'function') {
      report('Audio preview is not available in this runtime');
      return;
    }
    let wav: Uint8Array;
    try {
      wav = await offThread({ kind: 'soundWav', sound }, () => this.rules.renderWav(sound));
    } catch (error) {
      if (request === this.request) report(`Audio preview could not be rendered — ${error instanceof Error ? error.message : String(error)}`);
      return;
    }
    if (request !== this.request) return;
    this.url = URL.createObjectURL(new Blob([wav as BlobPart], { type: 'audio/wav' }));
    audio.src = this.url;
    audio.onended = () => {
      if (request === this.request) this.stop();
    };
    this.setPlaying(true);
    report(`Playing ${chip} preview`);
    try {
      await audio.play();
    } catch (error) {
      if (request !== this.request) return;
      this.stop();
      report(`Audio preview could not start — ${error instanceof Error ? error.message : String(error)}`);
    }
  }

  /** Ends the preview and lets its audio go. */
  stop(notify = true): void {
    const audio = this.element();
    if (audio) {
      audio.onended = null;
      audio.pause();
      audio.removeAttribute('src');
      audio.load?.();
    }
    if (this.url) URL.revokeObjectURL(this.url);
    this.url = null;
    if (notify || this.playing) this.setPlaying(false);
  }

  /** The editor is closing: a render still on its way is dropped too. */
  close(): void {
    this.request++;
    this.stop();
  }

  private setPlaying(playing: boolean) {
    this.playing = playing;
    this.onChange(playing);
  }
}
