document.documentElement.dataset.pvkNativeTitlebar = "true";
document.documentElement.dataset.pvkNativeGlass = "true";
