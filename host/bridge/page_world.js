// Installed in every document of the main window before the page's own scripts. It defines
// __HOST__ and talks to the host only through a private channel to our isolated-world script,
// which holds the launch key and the host's message handler; the page never reaches either.
(() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__HOST__')) return;

  const OS_NAME = '@OS_NAME@';
  const ORIGIN = '@APP_ORIGIN@';
  const COMPOSITING = '@COMPOSITING@';
  const MAX_ARGUMENT_BYTES = @MAX_ARGUMENT_BYTES@;

  // --- private channel to the bridge world ---
  // Set up before any script of the page runs: the port lives only in this closure, so page script
  // can neither read calls and replies nor forge them. The other end goes to the bridge world in
  // a synchronous event that page script is too late to see.
  const channel = new MessageChannel();
  const port = channel.port1;
  const connect = () => !window.dispatchEvent(
    new MessageEvent('quillmor:connect', { cancelable: true, ports: [channel.port2] }));
  if (!connect()) {
    // The bridge world's script has not run yet: it says hello when it does.
    const onHello = () => { if (connect()) window.removeEventListener('quillmor:hello', onHello, true); };
    window.addEventListener('quillmor:hello', onHello, true);
  }

  // --- call machinery ---
  let nextCallId = 1;
  const pendingCalls = new Map();
  const listeners = new Map(); // event name -> Map(id -> handler)

  port.onmessage = (event) => {
    const message = event.data;
    if (!message || typeof message !== 'object') return;
    if (message.type === 'reply') {
      const pending = pendingCalls.get(message.id);
      if (!pending) return;
      pendingCalls.delete(message.id);
      if (message.ok) pending.resolve(message.value); else pending.reject(String(message.error));
    } else if (message.type === 'event') {
      const handlers = listeners.get(message.event);
      if (!handlers) return;
      for (const [id, handler] of [...handlers]) {
        try { handler({ event: message.event, id, payload: message.payload }); } catch (err) { console.error(err); }
      }
    }
  };

  function invoke(cmd, args = {}) {
    return new Promise((resolve, reject) => {
      let name;
      let text;
      try {
        name = String(cmd);
        text = JSON.stringify(args);
      } catch (err) {
        reject(`call arguments cannot be sent: ${err && err.message ? err.message : err}`);
        return;
      }
      // Each UTF-16 unit is at least one byte of UTF-8, so this never refuses what the host takes.
      if (text !== undefined && text.length > MAX_ARGUMENT_BYTES) {
        reject(`call arguments larger than ${MAX_ARGUMENT_BYTES} bytes`);
        return;
      }
      const id = nextCallId++;
      pendingCalls.set(id, { resolve, reject });
      port.postMessage({ id, cmd: name, args: text === undefined ? '' : text });
    });
  }

  // --- event plumbing ---
  async function listen(eventName, handler) {
    const id = await invoke('event.listen', { event: eventName });
    if (!listeners.has(eventName)) listeners.set(eventName, new Map());
    listeners.get(eventName).set(id, handler);
    return () => {
      const handlers = listeners.get(eventName);
      if (handlers) handlers.delete(id);
      return invoke('event.unlisten', { event: eventName, eventId: id });
    };
  }

  async function once(eventName, handler) {
    const unlisten = await listen(eventName, (e) => { unlisten(); handler(e); });
    return unlisten;
  }

  // --- drag-region marker: a primary press on the marked element itself moves the window ---
  window.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
    const target = event.target;
    if (!(target instanceof Element) || !target.hasAttribute('data-drag-region')) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    invoke(event.detail === 1 ? 'window.start_dragging' : 'window.toggle_maximize').catch(() => {});
  }, true);

  // --- __HOST__ and its groups ---
  const call = (cmd) => (args) => invoke(cmd, args);
  const noArgs = (cmd) => () => invoke(cmd);
  const group = (prefix, names) =>
    Object.fromEntries(names.map(([jsName, op, withArgs]) =>
      [jsName, withArgs ? call(`${prefix}.${op}`) : noArgs(`${prefix}.${op}`)]));

  const host = {
    invoke,
    os: OS_NAME,
    origin: ORIGIN,
    // "software" where the web view draws without a GPU: the page starts with lighter glass.
    compositing: COMPOSITING,
    window: {
      label: 'main',
      setFullscreen: (on) => invoke('window.set_fullscreen', { on: Boolean(on) }),
      setDecorations: (on) => invoke('window.set_decorations', { on: Boolean(on) }),
      startDragging: noArgs('window.start_dragging'),
      toggleMaximize: noArgs('window.toggle_maximize'),
      monitorFromPoint: (x, y) => invoke('window.monitor_from_point', { x, y }),
      ...group('window', [
        ['isFullscreen', 'is_fullscreen'], ['isDecorated', 'is_decorated'], ['isMaximized', 'is_maximized'],
        ['isMinimized', 'is_minimized'], ['isFocused', 'is_focused'], ['isVisible', 'is_visible'],
        ['isEnabled', 'is_enabled'], ['isResizable', 'is_resizable'], ['isMaximizable', 'is_maximizable'],
        ['isMinimizable', 'is_minimizable'], ['isClosable', 'is_closable'], ['isAlwaysOnTop', 'is_always_on_top'],
        ['title', 'title'], ['theme', 'theme'], ['scaleFactor', 'scale_factor'],
        ['innerPosition', 'inner_position'], ['outerPosition', 'outer_position'],
        ['innerSize', 'inner_size'], ['outerSize', 'outer_size'],
        ['currentMonitor', 'current_monitor'], ['primaryMonitor', 'primary_monitor'],
        ['availableMonitors', 'available_monitors'], ['cursorPosition', 'cursor_position'],
        ['getAllWindows', 'get_all_windows'], ['activityName', 'activity_name'],
        ['sceneIdentifier', 'scene_identifier'],
      ]),
    },
    app: group('app', [
      ['getVersion', 'version'], ['getName', 'name'], ['getIdentifier', 'identifier'],
      ['getShellVersion', 'shell_version'], ['getBundleType', 'bundle_type'],
      ['supportsMultipleWindows', 'supports_multiple_windows'],
      ['registerListener', 'register_listener', true], ['removeListener', 'remove_listener', true],
    ]),
    event: {
      listen,
      once,
      emit: (eventName, payload) => invoke('event.emit', { event: eventName, payload }),
      emitTo: (target, eventName, payload) => invoke('event.emit_to', { target, event: eventName, payload }),
    },
    webview: group('webview', [
      ['getAllWebviews', 'get_all_webviews'], ['position', 'webview_position'], ['size', 'webview_size'],
      ['toggleDevtools', 'internal_toggle_devtools'],
    ]),
    path: group('path', [
      ['basename', 'basename', true], ['dirname', 'dirname', true], ['extname', 'extname', true],
      ['isAbsolute', 'is_absolute', true], ['join', 'join', true], ['normalize', 'normalize', true],
      ['resolve', 'resolve', true], ['resolveDirectory', 'resolve_directory', true],
    ]),
    image: group('image', [
      ['new', 'new', true], ['fromBytes', 'from_bytes', true], ['fromPath', 'from_path', true],
      ['rgba', 'rgba', true], ['size', 'size', true],
    ]),
    menu: { invoke: (op, args) => invoke(`menu.${op}`, args) },
    tray: { invoke: (op, args) => invoke(`tray.${op}`, args) },
    resources: { close: call('resources.close') },
  };

  // --- logging facility: its host operation is not in the permission table ---
  const log = (level) => (message) => invoke('log.log', { level, message: String(message) });
  host.log = {
    trace: log('trace'), debug: log('debug'), info: log('info'), warn: log('warn'), error: log('error'),
    attachConsole: () => invoke('log.attach_console'),
  };

  Object.defineProperty(window, '__HOST__', {
    value: Object.freeze(host), writable: false, enumerable: false, configurable: false,
  });
})();
