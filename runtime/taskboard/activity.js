// The activity panel takes the taskboard's theme: the taskboard, its parent
// page of the same origin, posts it on every change.
window.addEventListener("message", (event) => {
  if (event.source !== window.parent || event.origin !== location.origin) return;
  const data = event.data;
  if (data === null || typeof data !== "object" || data.type !== "taskboard-theme") return;
  document.body.toggleAttribute("data-qv-dark-theme", data.dark === true);
});
