import { execFileSync } from 'node:child_process';
import { defineConfig } from 'vitest/config';

// The build date and short commit the status bar shows are fixed when the front end is built.
function gitCommit(): string {
  try {
    return execFileSync('git', ['rev-parse', '--short', 'HEAD'], { encoding: 'utf8' }).trim();
  } catch {
    return 'unknown';
  }
}

export default defineConfig({
  base: './',
  define: {
    __BUILD_COMMIT__: JSON.stringify(gitCommit()),
    __BUILD_DATE__: JSON.stringify(new Date().toISOString().slice(0, 10)),
  },
  // core.wasm is a separate asset the page's boot script loads (public/core-boot.js).
  assetsInclude: ['**/*.wasm'],
  build: {
    // Qt 6.4's web engine is Chromium 102.
    target: 'chrome102',
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: {
      // Stable names keep the executable's resource list stable between builds.
      output: {
        entryFileNames: 'assets/[name].js',
        chunkFileNames: 'assets/[name].js',
        assetFileNames: 'assets/[name][extname]',
      },
    },
  },
  worker: {
    format: 'es',
    rollupOptions: {
      output: { entryFileNames: 'assets/[name].js', chunkFileNames: 'assets/[name].js', assetFileNames: 'assets/[name][extname]' },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
    setupFiles: ['src/testing/coreWasm.ts'],
    // The screen tests drive real core.wasm renders and conversions; on a two-core machine that
    // is also building, a few take longer than vitest's 5 s default without anything being wrong.
    testTimeout: 20000,
  },
});
