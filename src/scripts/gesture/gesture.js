// Window gestures in a page: what the chrome script, the frame relay and the
// shell's drag regions must agree on, kept once. Composed at build time into
// each of those scripts, ahead of their own parts (src/scripts/README.md);
// it only declares, so composing it runs nothing.
//
// Coordinates are CSS pixels of the document at hand unless a name says
// points (window points, the same at every page zoom).
const gesture = (() => {
  // The window shell's drag regions: an element with this attribute moves
  // the window when dragged; "false" opts an element out.
  const dragRegionAttribute = "data-kestrimo-drag-region";
  // Set on the root element by the page's chrome while the window can be
  // resized from the page, to the width of the resize band in CSS pixels,
  // and absent otherwise. The drag regions read it: a press there resizes
  // the window and must never also move it.
  const edgeBandAttribute = "data-kestrimo-edge-band";

  // Width of the band along the window's border where a press resizes.
  const edgeBandPoints = 6;
  // Height of the band at the top of the page where a press moves the
  // window, at density 1.
  const headerBandHeight = 44;
  // How far a press in a drag region travels, button held, before it is a
  // drag rather than a click.
  const dragThresholdPixels = 4;

  // Presses on these, or inside one, belong to the page. An embedded frame's
  // own document uses this list as it is; the top document adds frames and
  // drag regions' opt-outs.
  const interactiveElements = [
    "a", "button", "input", "select", "textarea", "label", "summary", "canvas",
    '[contenteditable]:not([contenteditable="false"])',
    '[tabindex]:not([tabindex="-1"])',
    '[role="button"]', '[role="link"]', '[role="tab"]', '[role="menuitem"]', '[role="menu"]',
  ];
  const frameInteractiveSelector = interactiveElements.join(",");
  const pageInteractiveSelector =
    [...interactiveElements, "iframe", `[${dragRegionAttribute}="false"]`].join(",");

  const cursors = Object.freeze({
    North: "ns-resize", South: "ns-resize",
    East: "ew-resize", West: "ew-resize",
    NorthWest: "nwse-resize", SouthEast: "nwse-resize",
    NorthEast: "nesw-resize", SouthWest: "nesw-resize",
  });

  // Only a real press of the primary button starts a window gesture.
  const isPrimaryPress = (event) => event.isTrusted && event.button === 0;

  // The elements on the event's composed path, target first, across shadow
  // roots.
  const pathElements = (event) => event.composedPath().filter((node) => node instanceof Element);

  const onInteractive = (elements, selector) =>
    elements.some((element) => element.matches(selector));

  // The window edge at (x, y) of a viewport `width` × `height` whose resize
  // band is `inset` wide: "North", "SouthEast", ..., or "" when there is
  // none or the window cannot be resized.
  const edgeAt = (x, y, { resizable, inset, width, height }) => {
    if (!resizable) return "";
    const horizontal = x <= inset ? "West" : x >= width - inset ? "East" : "";
    const vertical = y <= inset ? "North" : y >= height - inset ? "South" : "";
    return vertical + horizontal;
  };

  // The resize cursor of `edge` on the document, or none for "".
  const showEdgeCursor = (root, edge) => {
    if (edge !== "") root.style.setProperty("cursor", cursors[edge], "important");
    else root.style.removeProperty("cursor");
  };

  const headerHeight = (density) => headerBandHeight * density;
  const inHeaderBand = (y, density) => y >= 0 && y <= headerHeight(density);

  // The page's chrome announces its resize band (`inset` CSS pixels), or
  // that there is none (null).
  const declareEdgeBand = (inset) => {
    const root = document.documentElement;
    if (root === null) return;
    if (inset === null) root.removeAttribute(edgeBandAttribute);
    else root.setAttribute(edgeBandAttribute, String(inset));
  };

  // The band the page's chrome announced, for edgeAt in the top document;
  // without one (no chrome, or the window cannot be resized) nothing is an
  // edge.
  const declaredEdgeBand = () => {
    const root = document.documentElement;
    const inset = root === null ? NaN : Number.parseFloat(root.getAttribute(edgeBandAttribute));
    const resizable = Number.isFinite(inset) && inset > 0;
    return { resizable, inset, width: window.innerWidth, height: window.innerHeight };
  };

  return Object.freeze({
    dragRegionAttribute, edgeBandPoints, dragThresholdPixels,
    frameInteractiveSelector, pageInteractiveSelector, cursors,
    isPrimaryPress, pathElements, onInteractive, edgeAt, showEdgeCursor,
    headerHeight, inHeaderBand, declareEdgeBand, declaredEdgeBand,
  });
})();
