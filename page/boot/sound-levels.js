// The boot's share of the sound levels. The settings page owns the stored levels; until it
// publishes them the boot plays at the factory level.

export const DEFAULT_BOOT_LEVEL = 75;

/** The BOOT SEQUENCE level as a media volume from 0 to 1. */
export function bootSoundVolume() {
  const level = window.QUILL?.settings?.levels?.boot;
  const percent = Number.isFinite(level) ? level : DEFAULT_BOOT_LEVEL;
  return Math.min(1, Math.max(0, percent / 100));
}
