/** What opening an Amiga editor says while the Amiga editors setting is off. */
export const AMIGA_OFF = (workshop: string) =>
  `${workshop} is switched off for the Amiga while it is still being built. Turn on "Amiga editors" in Tools - Settings - Toolchain to use it. Building and running an Amiga game is unaffected.`;
