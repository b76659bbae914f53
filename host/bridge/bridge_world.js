// Runs in the host's own isolated script world, where the page's scripts cannot reach. It is the
// only holder of the host's message handler and of the launch key, and attaches what the page
// cannot forge: the document's real origin and whether it is the top frame.
(() => {
  'use strict';
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.@HANDLER@;
  if (!handler) return;
  const isTop = window.top === window;
  const ORIGIN = location.origin;
  // Frames of other origins do not get the key; the host refuses what they ask.
  const KEY = ORIGIN === '@APP_ORIGIN@' ? '@LAUNCH_KEY@' : null;

  // The page world's script hands over its end of a private channel before any page script runs
  // (see page_world.js); the first port wins and the door closes behind it.
  let port = null;
  const onCall = (event) => {
    const call = event.data;
    if (!call || typeof call !== 'object') return;
    const id = call.id;
    const message = { cmd: String(call.cmd), args: typeof call.args === 'string' ? call.args : '', origin: ORIGIN, top: isTop };
    if (KEY !== null) message.key = KEY;
    handler.postMessage(JSON.stringify(message)).then((replyText) => {
      let reply;
      try { reply = JSON.parse(replyText); } catch { reply = { ok: false, error: 'the host sent a reply that cannot be read' }; }
      port.postMessage({ type: 'reply', id, ok: reply.ok === true, value: reply.value, error: reply.error });
    }, () => { /* dropped by the host: the call never settles */ });
  };
  const onConnect = (event) => {
    if (port || !event.ports || !event.ports[0]) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    window.removeEventListener('quillmor:connect', onConnect, true);
    port = event.ports[0];
    port.onmessage = onCall;
  };
  window.addEventListener('quillmor:connect', onConnect, true);
  window.dispatchEvent(new Event('quillmor:hello'));

  const dispatchHostEvent = (name, payload) => {
    if (port) port.postMessage({ type: 'event', event: name, payload });
  };

  // Files dropped on the window reach the page's own drag-and-drop handlers as if the web view had
  // delivered them: enter/over/leave while the pointer moves, drop with the files at the pointer.
  let lastTarget = null;
  let lastOverAccepted = false;
  const fire = (type, target, x, y, dataTransfer) => {
    const init = { bubbles: true, cancelable: true, composed: true, clientX: x, clientY: y, dataTransfer };
    const event = typeof DragEvent === 'function' ? new DragEvent(type, init) : new MouseEvent(type, init);
    if (!('dataTransfer' in event) || event.dataTransfer !== dataTransfer) {
      Object.defineProperty(event, 'dataTransfer', { value: dataTransfer });
    }
    return target.dispatchEvent(event);
  };
  const toFiles = (files) => files.map((f) => {
    const bin = atob(f.data);
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    return new File([bytes], f.name, { type: f.type || '', lastModified: f.lastModified || Date.now() });
  });
  // Dropped items the host could not hand over (a folder, a device, a file too large) travel
  // under their own type, so the page can say why nothing came: {name, why, size} each.
  const LEFT_OUT_TYPE = 'application/x-quillmor-left-out';
  const transfer = (files, leftOut = []) => {
    const dt = new DataTransfer();
    for (const file of files) dt.items.add(file);
    if (leftOut.length) dt.setData(LEFT_OUT_TYPE, JSON.stringify(leftOut));
    dt.dropEffect = 'copy';
    return dt;
  };

  window.__quillmorHost = Object.freeze({
    emit: dispatchHostEvent,
    dragMove(x, y, paths) {
      const target = document.elementFromPoint(x, y) || document.documentElement;
      const dt = transfer([]);
      if (target !== lastTarget) {
        if (lastTarget) fire('dragleave', lastTarget, x, y, dt);
        dispatchHostEvent(lastTarget ? 'drag.over' : 'drag.enter', { paths, position: { x, y } });
        fire('dragenter', target, x, y, dt);
        lastTarget = target;
      } else {
        dispatchHostEvent('drag.over', { position: { x, y } });
      }
      // A drop is delivered only where the page accepted the drag, as a browser does.
      lastOverAccepted = !fire('dragover', target, x, y, dt);
      return lastOverAccepted;
    },
    dragLeave() {
      if (lastTarget) fire('dragleave', lastTarget, 0, 0, transfer([]));
      lastTarget = null;
      lastOverAccepted = false;
      dispatchHostEvent('drag.leave', null);
    },
    drop(x, y, paths, files, leftOut = []) {
      const target = document.elementFromPoint(x, y) || document.documentElement;
      dispatchHostEvent('drag.drop', { paths, position: { x, y } });
      const dt = transfer(toFiles(files), leftOut);
      if (target !== lastTarget) { this.dragMove(x, y, paths); }
      if (lastOverAccepted) fire('drop', target, x, y, dt); else fire('dragleave', target, x, y, dt);
      lastTarget = null;
      lastOverAccepted = false;
    },
  });
})();
