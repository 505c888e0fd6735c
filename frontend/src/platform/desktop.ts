import type { AppIdentity, Platform } from './types';

/** What Qt's web channel hands over as the `marrow` object. */
export interface ShellObject {
  identity: string;
  invoke(callId: string, command: string, argsJson: string): void;
  setThemeColour(colour: string): void;
  settled: { connect(handler: (callId: string, ok: boolean, payloadJson: string) => void): void };
}

interface Pending {
  resolve(value: unknown): void;
  reject(reason: string): void;
}

/** Command calls over the shell object: each call gets an id and is settled exactly once. */
export function createDesktopPlatform(shell: ShellObject): Platform {
  const pending = new Map<string, Pending>();
  let nextId = 1;

  shell.settled.connect((callId, ok, payloadJson) => {
    const call = pending.get(callId);
    if (!call) return;
    pending.delete(callId);
    let payload: unknown;
    try {
      payload = JSON.parse(payloadJson);
    } catch {
      call.reject(`The studio sent an answer that could not be read: ${payloadJson.slice(0, 200)}`);
      return;
    }
    if (ok) call.resolve(payload);
    else call.reject(typeof payload === 'string' ? payload : JSON.stringify(payload));
  });

  let identity: AppIdentity | null = null;
  try {
    identity = JSON.parse(shell.identity) as AppIdentity;
  } catch {
    identity = null;
  }

  return {
    kind: 'desktop',
    identity,
    invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
      const callId = String(nextId++);
      return new Promise<T>((resolve, reject) => {
        pending.set(callId, { resolve: resolve as (v: unknown) => void, reject });
        shell.invoke(callId, command, JSON.stringify(args));
      });
    },
    setThemeColour(colour: string) {
      shell.setThemeColour(colour);
    },
  };
}

declare global {
  interface Window {
    qt?: { webChannelTransport?: unknown };
    QWebChannel?: new (
      transport: unknown,
      ready: (channel: { objects: Record<string, unknown> }) => void,
    ) => unknown;
  }
}

/** Connects to the shell's web channel; null when the page is not inside the desktop app. */
export function connectDesktopShell(): Promise<ShellObject | null> {
  const transport = window.qt?.webChannelTransport;
  const Channel = window.QWebChannel;
  if (!transport || !Channel) return Promise.resolve(null);
  return new Promise((resolve) => {
    new Channel(transport, (channel) => {
      resolve((channel.objects.marrow as ShellObject | undefined) ?? null);
    });
  });
}
