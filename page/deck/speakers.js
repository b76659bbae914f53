// Who can talk in the deck and how their lines are marked. The system has no entry: its lines
// are printed with a plain kind. ASA speaks in the phosphor colour under her own tag; the
// stranger and the developer each carry a colour of their own.
export const SPEAKERS = {
  stranger: { kind: 'sys-stranger', msgKind: 'sys-stranger-msg', tag: 'STRANGER:' },
  oren: { kind: 'sys-oren', msgKind: 'sys-oren-msg', tag: 'OREN:' },
  asa: { kind: '', msgKind: 'sys-asa-msg', tag: 'ASA:' },
};
