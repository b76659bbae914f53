// The sidebar subsystem's entry point, called once by page/main.js after the document is parsed.
export function initSidebar() {}
