// Stands in for the shell's command bridge in the top document: every call
// goes to the test, which records it and answers it (at once, later, or with
// a refusal). Like the bridge, the promise resolves with the answer's value
// or rejects with the message string.
window.__kestrimoIpc = {
  invoke: (command, args) =>
    window.webkit.messageHandlers.kestrimoRecorder
      .postMessage({ command, args: JSON.stringify(args === undefined ? null : args) })
      .catch((error) => { throw error instanceof Error ? error.message : error; }),
};
