/** The 44-byte header of a 16-bit PCM WAV file holding `frames` frames of `channels` channels. */
export function wavHeader(frames: number, channels: number, rate: number): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(44);
  const view = new DataView(bytes.buffer);
  const text = (at: number, s: string) => [...s].forEach((ch, i) => view.setUint8(at + i, ch.charCodeAt(0)));
  const data = frames * channels * 2;
  text(0, 'RIFF');
  view.setUint32(4, 36 + data, true);
  text(8, 'WAVEfmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, channels, true);
  view.setUint32(24, rate, true);
  view.setUint32(28, rate * channels * 2, true);
  view.setUint16(32, channels * 2, true);
  view.setUint16(34, 16, true);
  text(36, 'data');
  view.setUint32(40, data, true);
  return bytes;
}

/** A WAV file as a Blob: the samples are copied once, into the Blob, by whichever thread builds it. */
export function wavBlob(samples: Int16Array<ArrayBuffer>, channels: number, rate: number): Blob {
  return new Blob([wavHeader(samples.length / channels, channels, rate), samples], { type: 'audio/wav' });
}
