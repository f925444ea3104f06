// The taskboard page: switching between the rail's views and showing whether
// the local runtime answers.

const statusElement = document.querySelector("[data-runtime-status]");
const statusText = document.querySelector("[data-runtime-status-text]");

async function showRuntimeStatus() {
  try {
    const response = await fetch("/api/health", { cache: "no-store" });
    const health = response.ok ? await response.json() : null;
    const ok = health?.status === "ok";
    statusElement.dataset.state = ok ? "ok" : "error";
    statusText.textContent = ok ? "本地 Agent 运行中" : "本地 Agent 未响应";
  } catch {
    statusElement.dataset.state = "error";
    statusText.textContent = "无法连接本地 Agent";
  }
}

// Only the board has content so far; every other view shows an empty state
// under its own name.
function selectView(button) {
  for (const item of document.querySelectorAll("[data-view]")) {
    if (item === button) item.setAttribute("aria-current", "page");
    else item.removeAttribute("aria-current");
  }
  const label = button.textContent.trim();
  const isBoard = button.dataset.view === "board";
  document.querySelector("[data-page-title]").textContent = label;
  document.querySelector('[data-view-panel="board"]').hidden = !isBoard;
  const other = document.querySelector('[data-view-panel="other"]');
  other.hidden = isBoard;
  other.querySelector("[data-empty-title]").textContent = label;
}

document.querySelector(".rail").addEventListener("click", (event) => {
  const button = event.target.closest("[data-view]");
  if (button) selectView(button);
});

showRuntimeStatus();
