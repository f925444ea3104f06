// The product page's way to the in-app browser and to the sign-in link
// opener. The calls go straight to the command bridge, so a refusal rejects
// the promise the page holds, with the command's own message.
window.__kestrimoBrowser = {
  invoke: (request) => window.__kestrimoIpc.invoke("desktop_browser", { request }),
};
window.__kestrimoExternal = {
  open: (url) => window.__kestrimoIpc.invoke("desktop_open_external", { url }),
};
