// The console tells every time in the local time of day, HH:MM:SS: the sidebar clock, and the
// save times beside it (`status`, `save`, the settings page's SAVED line), so a save time reads
// against the clock. Pure.

/** Formats the time of day of `date` as hours, minutes and seconds, two digits each. */
export function formatTimeOfDay(date) {
  return [date.getHours(), date.getMinutes(), date.getSeconds()].map((n) => String(n).padStart(2, '0')).join(':');
}
