// Marks every document of the main webview as drawn under a native title bar
// on the sidebar material, before the page's own styles apply. Runs at
// document start in the top frame, when the root element may not exist yet,
// so it marks again once the document has been parsed.
(() => {
  const mark = () => {
    const root = document.documentElement;
    if (root === null) return;
    root.dataset.pvkNativeTitlebar = "true";
    root.dataset.pvkNativeGlass = "true";
  };
  mark();
  document.addEventListener("DOMContentLoaded", mark, { once: true });
})();
