// KESTRIMO's reference Agent runtime. The desktop shell starts it as
// `runtime/node supervisor.mjs` with four KESTRIMO_DESKTOP_* variables, waits
// for the ready file it publishes, and stops it with SIGTERM.
import path from "node:path";
import { EnvironmentError, readDesktopEnvironment } from "./pvk/environment.mjs";
import { logError, logInfo } from "./pvk/log.mjs";
import { publishReadyDescriptor, withdrawReadyDescriptor } from "./pvk/ready-file.mjs";
import { createBrowserPagesServer } from "./pvk/browser-pages.mjs";
import { createRuntimeServer } from "./pvk/server.mjs";

function fail(message) {
  logError(message);
  process.exit(1);
}

async function main() {
  let settings;
  try {
    settings = readDesktopEnvironment(process.env);
  } catch (error) {
    if (error instanceof EnvironmentError) fail(`cannot start: ${error.message}`);
    throw error;
  }
  try {
    process.chdir(settings.workingDirectory);
  } catch (error) {
    fail(`cannot enter the working directory: ${error.message}`);
  }

  // The in-app browser's test site listens first, so the product page can
  // learn its address from the moment the page is served.
  const browserPages = createBrowserPagesServer();
  let browserOrigin = null;
  const server = createRuntimeServer({
    taskboardRoot: path.join(settings.resourceRoot, "taskboard"),
    browserOrigin: () => browserOrigin,
  });

  let stopping = false;
  let publishing = null;
  const stop = async (signal) => {
    if (stopping) return;
    stopping = true;
    logInfo(`received ${signal}, stopping`);
    await Promise.all([server.close(), browserPages.close()]);
    // Withdraw only after a publication in flight has landed, or it would
    // reappear after the withdrawal.
    await publishing?.catch(() => {});
    await withdrawReadyDescriptor(settings.readyFile).catch(() => {});
    logInfo("stopped");
    process.exit(0);
  };
  // Registered before listening, so a SIGTERM during start-up is also clean.
  process.on("SIGTERM", () => stop("SIGTERM"));
  process.on("SIGINT", () => stop("SIGINT"));

  logInfo(`starting (pid ${process.pid}, node ${process.version}, data root ${settings.dataRoot})`);
  let url;
  try {
    browserOrigin = await browserPages.listen();
    url = await server.listen();
  } catch (error) {
    fail(`cannot listen on 127.0.0.1: ${error.message}`);
  }
  if (stopping) return;
  logInfo(`serving ${url}; browser test pages at ${browserOrigin}/`);

  // Published only now that connections are accepted: the shell loads the
  // URL as soon as it reads the file.
  publishing = publishReadyDescriptor(settings.readyFile, url);
  try {
    await publishing;
  } catch (error) {
    await Promise.all([server.close(), browserPages.close()]);
    fail(`cannot publish the ready file ${settings.readyFile}: ${error.message}`);
  }
  logInfo(`ready: published ${url} in ${settings.readyFile}`);
}

main().catch((error) => fail(`unexpected failure: ${error.stack ?? error}`));
