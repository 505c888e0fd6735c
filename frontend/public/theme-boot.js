// Runs before the first paint. The full theme rule (and the window colour) is src/shell/theme.ts.
try {
  if (localStorage.getItem('marrowstudio.theme') === 'light') {
    document.documentElement.setAttribute('data-theme', 'light');
  }
} catch (e) {
  /* storage unavailable: the dark default stands */
}
