// A private X display for the desktop tests, so they never touch the user's session.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';

export async function startXvfb() {
  for (let n = 90 + (process.pid % 400); n < 1000; n++) {
    if (existsSync(`/tmp/.X11-unix/X${n}`) || existsSync(`/tmp/.X${n}-lock`)) continue;
    const proc = spawn('Xvfb', [`:${n}`, '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
      stdio: 'ignore',
    });
    let exited = false;
    proc.on('exit', () => (exited = true));
    for (let i = 0; i < 100 && !exited; i++) {
      if (existsSync(`/tmp/.X11-unix/X${n}`)) {
        return {
          display: `:${n}`,
          async stop() {
            if (exited) return;
            const gone = new Promise((resolve) => proc.once('exit', resolve));
            proc.kill('SIGTERM');
            await gone;
          },
        };
      }
      await sleep(50);
    }
    proc.kill('SIGKILL');
  }
  throw new Error('no free X display for Xvfb');
}
