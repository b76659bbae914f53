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
