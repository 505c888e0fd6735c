import { beforeEach, describe, expect, it, vi } from 'vitest';
import { AudioPreview, type AudioRender } from './audioPreview';

/** The few parts of an audio element the preview uses; what it plays is what is heard. */
class FakeAudio {
  src = '';
  currentTime = 0;
  duration = NaN;
  ended = false;
  loop = false;
  muted = false;
  heard: { src: string; at: number }[] = [];
  onended: (() => void) | null = null;
  ontimeupdate: (() => void) | null = null;
  play() {
    this.heard.push({ src: this.src, at: this.currentTime });
    return Promise.resolve();
  }
  pause() {}
  removeAttribute() {
    this.src = '';
  }
}

/** A render the test finishes by hand: its parts, its whole, and whether it was cancelled or asked for more. */
function render() {
  const r = { part: (_b: Blob) => {}, finish: (_b: Blob | null) => {}, cancelled: false, asked: 0, started: 0 };
  const start = (part: (b: Blob) => void): AudioRender => {
    r.started++;
    r.part = part;
    return { result: new Promise((resolve) => (r.finish = resolve)), cancel: () => (r.cancelled = true), more: () => r.asked++ };
  };
  return { r, start };
}
const wav = (name: string) => new Blob([name], { type: 'audio/wav' });
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

let a: FakeAudio;
let preview: AudioPreview;
let made: string[];
let revoked: string[];
beforeEach(() => {
  a = new FakeAudio();
  preview = new AudioPreview(() => a as unknown as HTMLAudioElement);
  made = [];
  revoked = [];
  URL.createObjectURL = vi.fn((b: Blob) => {
    made.push(`blob:${made.length + 1}`);
    void b;
    return made[made.length - 1];
  }) as typeof URL.createObjectURL;
  URL.revokeObjectURL = vi.fn((u: string) => void revoked.push(u));
});

describe('the audio preview', () => {
  it('plays a part at once, asks for more as it runs out, and the whole takes over where the listener is', async () => {
    const { r, start } = render();
    const playing = vi.fn();
    preview.play('song', start, { onPlaying: playing });
    r.part(wav('first two seconds'));
    await settle();
    expect(a.heard).toEqual([{ src: 'blob:1', at: 0 }]);
    a.duration = 2;
    a.currentTime = 0.4;
    a.ontimeupdate!();
    a.currentTime = 1.2;
    a.ontimeupdate!();
    expect(r.asked).toBe(1);
    r.finish(wav('whole'));
    await settle();
    expect(a.heard).toEqual([
      { src: 'blob:1', at: 0 },
      { src: 'blob:2', at: 1.2 },
    ]);
    // The part is let go once the whole plays; each start is reported.
    expect([revoked, playing.mock.calls.length, preview.rendering]).toEqual([['blob:1'], 2, false]);
  });

  it('keeps paused audio paused when longer audio arrives, and plays the kept whole again without rendering', async () => {
    const { r, start } = render();
    preview.play('song', start);
    r.part(wav('part'));
    await settle();
    preview.pause();
    a.currentTime = 1.5;
    r.finish(wav('whole'));
    await settle();
    expect([a.heard.length, a.src, a.currentTime]).toEqual([1, 'blob:2', 1.5]);
    const again = render();
    preview.play('song', again.start);
    await settle();
    expect([again.r.started, a.heard[a.heard.length - 1]]).toEqual([0, { src: 'blob:2', at: 0 }]);
  });

  it('cancels the render before it when another is played, and drops what the old one hands on', async () => {
    const older = render();
    const newer = render();
    preview.play('one', older.start);
    preview.play('two', newer.start);
    expect(older.r.cancelled).toBe(true);
    older.r.part(wav('late part'));
    older.r.finish(wav('late whole'));
    newer.r.finish(wav('two'));
    await settle();
    expect([made, a.heard]).toEqual([['blob:1'], [{ src: 'blob:1', at: 0 }]]);
  });

  it('takes no play cut short by longer audio taking over for a failure', async () => {
    // As the element does: a play still starting when the source changes is rejected.
    const plays: ((error: Error) => void)[] = [];
    a.play = function (this: FakeAudio) {
      this.heard.push({ src: this.src, at: this.currentTime });
      return new Promise<void>((_resolve, reject) => plays.push(reject));
    };
    const { r, start } = render();
    const failed = vi.fn();
    preview.play('song', start, { onFailed: failed });
    r.part(wav('part'));
    r.finish(wav('whole'));
    await settle();
    plays[0](new DOMException('interrupted by a new load request', 'AbortError'));
    await settle();
    expect([failed.mock.calls.length, a.src, a.heard.map((h) => h.src)]).toEqual([0, 'blob:2', ['blob:1', 'blob:2']]);
    plays[1](new Error('no output device'));
    await settle();
    expect(failed).toHaveBeenCalledWith(expect.any(Error), 'play');
  });

  it.each([
    ['the render', 'render', () => Promise.reject(new Error('no rows'))],
    ['the element', 'play', () => Promise.resolve(wav('whole'))],
  ] as const)('stops and says so when %s fails', async (_what, stage, result) => {
    if (stage === 'play') a.play = () => Promise.reject(new Error('no output'));
    const failed = vi.fn();
    preview.play('song', () => ({ result: result(), cancel: () => {} }), { onFailed: failed });
    await settle();
    await settle();
    expect(failed).toHaveBeenCalledWith(expect.any(Error), stage);
    expect(preview.rendering).toBe(false);
  });

  it('renders ahead without playing, loads the element while nothing sounds, and Play then only starts it', async () => {
    const ahead = render();
    void preview.prepare('sound', ahead.start);
    ahead.r.finish(wav('sound'));
    await settle();
    expect([a.src, a.heard]).toEqual(['blob:1', []]);
    const onPlay = render();
    preview.play('sound', onPlay.start);
    await settle();
    expect([onPlay.r.started, a.heard]).toEqual([0, [{ src: 'blob:1', at: 0 }]]);
    preview.close();
    expect([revoked, a.src]).toEqual([['blob:1'], '']);
  });

  it('drops a render ahead that a play has overtaken', async () => {
    const ahead = render();
    void preview.prepare('old sound', ahead.start);
    const onPlay = render();
    preview.play('new sound', onPlay.start);
    onPlay.r.finish(wav('new'));
    await settle();
    ahead.r.finish(wav('old'));
    await settle();
    expect([made, a.src]).toEqual([['blob:1'], 'blob:1']);
    const again = render();
    preview.play('new sound', again.start);
    expect(again.r.started).toBe(0);
  });
});
