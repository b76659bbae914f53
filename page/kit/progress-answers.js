// What the game's progress answers that other parts of the page tell apart: the deck words its
// own reply to each.

/** The answer to a save asked for before the story has reached its first stop. */
export const NOTHING_YET = 'NOTHING TO SAVE YET';
