import { offThread } from '../common/worker';
import type { SoundFile, SoundRules } from './rules';

/** What a preview says in the status line. */
export type PreviewReport = (text: string) => void;

/** How long the sound must stay unchanged before its preview is rendered ahead of Play. */
export const PREPARE_DELAY = 150;

interface Rendered {
  key: string;
  url: string;
}

/**
 * The Sound Editor's preview: a sound rendered to WAV in core.wasm in the workshops' worker,
 * played once through the web view's audio element. The sound on screen is rendered ahead
 * shortly after each change and loaded into the element, so Play only has to start it; a
 * sound that has not been rendered yet is rendered on Play. One rendered WAV is kept at a
 * time; its object URL is released when another replaces it and when the editor closes.
 */
export class SoundPreview {
  private rendered: Rendered | null = null;
  private request = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private closed = false;
  playing = false;

  constructor(
    private readonly element: () => HTMLAudioElement | null,
    private readonly rules: SoundRules,
    private readonly onChange: (playing: boolean) => void,
  ) {}

  private available(): boolean {
    return !!this.element() && typeof URL.createObjectURL === 'function';
  }

  private async render(sound: SoundFile, key: string): Promise<Rendered> {
    const wav = await offThread<Uint8Array>({ kind: 'soundWav', sound }, () => this.rules.renderWav(sound));
    return { key, url: URL.createObjectURL(new Blob([wav as BlobPart], { type: 'audio/wav' })) };
  }

  /** Keeps `rendered` as the one WAV, releasing the one it replaces. */
  private keep(next: Rendered): void {
    if (this.rendered && this.rendered.url !== next.url) URL.revokeObjectURL(this.rendered.url);
    this.rendered = next;
  }

  /** The sound on screen changed: render its preview ahead once it has been still a moment (the first at once). */
  prepare(sound: SoundFile): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    if (this.closed || !this.available()) return;
    const key = JSON.stringify(sound);
    if (this.rendered?.key === key) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      const request = this.request;
      this.render(sound, key).then(
        (done) => {
          // A Play or another change since then has its own render; this one is not needed.
          if (this.closed || request !== this.request || this.rendered?.key === key) return URL.revokeObjectURL(done.url);
          this.keep(done);
          const audio = this.element();
          if (audio && !this.playing) audio.src = done.url;
        },
        // A failure shows when Play renders the sound itself.
        () => {},
      );
    }, this.rendered ? PREPARE_DELAY : 0);
  }

  async play(sound: SoundFile, chip: string, report: PreviewReport): Promise<void> {
    const request = ++this.request;
    this.pause();
    const audio = this.element();
    if (!audio || !this.available()) {
      report('Audio preview is not available in this runtime');
      return;
    }
    const key = JSON.stringify(sound);
    if (this.rendered?.key !== key) {
      try {
        const done = await this.render(sound, key);
        if (request !== this.request || this.closed) return URL.revokeObjectURL(done.url);
        this.keep(done);
      } catch (error) {
        if (request === this.request) report(`Audio preview could not be rendered — ${error instanceof Error ? error.message : String(error)}`);
        return;
      }
    }
    const url = this.rendered!.url;
    if (audio.getAttribute('src') !== url) audio.src = url;
    audio.currentTime = 0;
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

  private pause(): void {
    const audio = this.element();
    if (audio) {
      audio.onended = null;
      audio.pause();
    }
  }

  /** Ends the preview; there is no looping, so it also ends by itself. */
  stop(): void {
    this.request++;
    this.pause();
    if (this.playing) this.setPlaying(false);
  }

  /** The editor is closing: renders on their way are dropped and the audio is let go. */
  close(): void {
    this.closed = true;
    if (this.timer) clearTimeout(this.timer);
    this.stop();
    const audio = this.element();
    if (audio) {
      audio.removeAttribute('src');
      audio.load?.();
    }
    if (this.rendered) URL.revokeObjectURL(this.rendered.url);
    this.rendered = null;
  }

  private setPlaying(playing: boolean) {
    this.playing = playing;
    this.onChange(playing);
  }
}
