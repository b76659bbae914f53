// The window operations of the desktop host, reached through its page bridge `__HOST__`. In a
// plain browser tab there is no bridge and every operation here is a no-op. A call that does not
// settle in time counts as failed, so nothing on the page ever waits on the host for good.

const CALL_TIMEOUT_MS = 3000;

function hostWindow() {
  const host = window.__HOST__;
  return host && typeof host === 'object' && host.window ? host.window : null;
}

export function inDesktopHost() {
  return hostWindow() !== null;
}

function settleWithin(promise, ms) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the host did not answer')), ms);
    Promise.resolve(promise).then(
      (value) => { clearTimeout(timer); resolve(value); },
      (error) => { clearTimeout(timer); reject(error); },
    );
  });
}

/** Calls a window operation by name; rejects when there is no host or no such operation. */
export function callWindow(name, ...args) {
  const win = hostWindow();
  if (!win || typeof win[name] !== 'function') return Promise.reject(new Error(`no host operation ${name}`));
  try {
    return settleWithin(win[name](...args), CALL_TIMEOUT_MS);
  } catch (error) {
    return Promise.reject(error);
  }
}

/**
 * Hands `handler` the host's event `name` (its payload); resolves with a function that stops
 * listening. Without a host, or where the host will not listen, it resolves with a no-op.
 */
export async function listenHost(name, handler) {
  const events = window.__HOST__ && typeof window.__HOST__ === 'object' ? window.__HOST__.event : null;
  if (!events || typeof events.listen !== 'function') return () => {};
  try {
    const unlisten = await settleWithin(events.listen(name, (event) => handler(event ? event.payload : undefined)), CALL_TIMEOUT_MS);
    return typeof unlisten === 'function' ? unlisten : () => {};
  } catch {
    return () => {};
  }
}
