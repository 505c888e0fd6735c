import { isExternalUrl, type AppIdentity, type DraggedPath, type Platform } from './types';

/** The native dialogs the shell shows, by the name it knows them by. */
export type DialogKind = 'openFile' | 'openFolder' | 'saveFile' | 'message' | 'ask' | 'prompt';

/** What Qt's web channel hands over as the `marrow` object. */
export interface ShellObject {
  identity: string;
  /** The project manifest named on the command line, or "" (older shells: absent). */
  launchProject?: string;
  invoke(callId: string, command: string, argsJson: string): void;
  setThemeColour(colour: string): void;
  /** Opens an http, https or mailto address in the system browser; the shell refuses others. */
  openExternal(url: string): void;
  /** The page's zoom factor. */
  setZoomFactor(factor: number): void;
  settled: { connect(handler: (callId: string, ok: boolean, payloadJson: string) => void): void };
  /** Shows a native dialog; its answer comes back through dialogSettled(callId, answerJson). */
  showDialog(callId: string, kind: DialogKind, optionsJson: string): void;
  dialogSettled: { connect(handler: (callId: string, answerJson: string) => void): void };
  /** Files dragged over the window (older shells: absent). */
  dragged?: { connect(handler: (phase: string, pathsJson: string, x: number, y: number) => void): void };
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

  // Dialog answers: null for Cancel, a path or paths, a button label or a prompt's text.
  const dialogs = new Map<string, (answer: unknown) => void>();
  let nextDialogId = 1;
  shell.dialogSettled.connect((callId, answerJson) => {
    const settle = dialogs.get(callId);
    if (!settle) return;
    dialogs.delete(callId);
    let answer: unknown = null;
    try {
      answer = JSON.parse(answerJson);
    } catch {
      answer = null;
    }
    settle(answer);
  });
  function dialog(kind: DialogKind, options: object): Promise<unknown> {
    const callId = `d${nextDialogId++}`;
    return new Promise((resolve) => {
      dialogs.set(callId, resolve);
      shell.showDialog(callId, kind, JSON.stringify(options));
    });
  }
  const pathOrNull = (answer: unknown) => (typeof answer === 'string' && answer !== '' ? answer : null);
  const textOrNull = (answer: unknown) => (typeof answer === 'string' ? answer : null);

  let identity: AppIdentity | null = null;
  try {
    identity = JSON.parse(shell.identity) as AppIdentity;
  } catch {
    identity = null;
  }

  return {
    kind: 'desktop',
    identity,
    launchProject: shell.launchProject ? shell.launchProject : null,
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
    openExternal(url: string) {
      if (isExternalUrl(url)) shell.openExternal(url.trim());
    },
    setZoom(factor: number) {
      shell.setZoomFactor(factor);
    },
    onDrag(handler) {
      shell.dragged?.connect((phase, pathsJson, x, y) => {
        let paths: DraggedPath[] = [];
        try {
          const list = JSON.parse(pathsJson) as unknown;
          if (Array.isArray(list))
            paths = list.filter((p): p is DraggedPath => p && typeof p.path === 'string' && typeof p.utf8 === 'boolean');
        } catch {
          paths = [];
        }
        if (phase === 'enter' || phase === 'over' || phase === 'drop' || phase === 'leave') handler({ phase, paths, x, y });
      });
    },
    async openFile(options) {
      const answer = await dialog('openFile', options);
      if (typeof answer === 'string') return answer === '' ? null : [answer];
      if (!Array.isArray(answer)) return null;
      const paths = answer.filter((p): p is string => typeof p === 'string' && p !== '');
      return paths.length ? paths : null;
    },
    openFolder: async (options) => pathOrNull(await dialog('openFolder', options)),
    saveFile: async (options) => pathOrNull(await dialog('saveFile', options)),
    message: async (options) => textOrNull(await dialog('message', options)),
    ask: async (options) => (await dialog('ask', options)) === 'Yes',
    prompt: async (options) => textOrNull(await dialog('prompt', options)),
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
