// The sidebar material follows the page's theme: dark while the body carries
// data-qv-dark-theme. Sent (desktop_set_sidebar_appearance) once at start
// and then only when the theme changes, never during resize or layout work.
// Uses: invoke (commands.js).

const darkThemeAttribute = "data-qv-dark-theme";

let nativeAppearanceDark = null;  // the last value sent

const syncNativeSidebarAppearance = () => {
  const dark = document.body !== null && document.body.hasAttribute(darkThemeAttribute);
  if (dark === nativeAppearanceDark) return;
  nativeAppearanceDark = dark;
  invoke("desktop_set_sidebar_appearance", { dark });
};

const watchSidebarAppearance = () => {
  if (document.body === null) return;
  new MutationObserver((records) => {
    if (records.some((record) => record.attributeName === darkThemeAttribute)) {
      syncNativeSidebarAppearance();
    }
  }).observe(document.body, { attributes: true, attributeFilter: [darkThemeAttribute] });
};
