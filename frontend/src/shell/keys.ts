/**
 * How the studio writes its shortcuts' modifier in labels and titles. The shortcuts themselves
 * answer Command or Control alike on every platform; only the label follows the machine.
 */
export const isMac = typeof navigator !== 'undefined' && /Mac/.test(navigator.platform);
export const MOD = isMac ? '⌘' : 'Ctrl+';
