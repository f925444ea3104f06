// The chrome's way to the shell: every command goes through
// window.__kestrimoIpc.invoke, the shell's command bridge, which checks who
// may call what.

// Sends a command through the bridge. A refusal is written to the console
// and the returned promise resolves all the same, so callers move on as if
// the call had succeeded.
const invoke = (command, args) => {
  let call;
  try {
    call = Promise.resolve(window.__kestrimoIpc.invoke(command, args));
  } catch (error) {
    call = Promise.reject(error);
  }
  return call.then(
    () => undefined,
    (error) => { console.error(`KESTRIMO desktop: ${command}`, error); });
};

// The shell's own command that moves the window with the press in progress.
const startDragging = () => invoke("shell_start_dragging", {});
