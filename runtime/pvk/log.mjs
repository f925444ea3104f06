// One line per event with an ISO timestamp. Standard output carries the
// ordinary story (start, requests, stop); standard error carries failures.
// The shell appends both streams to the same runtime log.

function line(level, message) {
  return `${new Date().toISOString()} ${level} ${message}\n`;
}

export function logInfo(message) {
  process.stdout.write(line("info", message));
}

export function logError(message) {
  process.stderr.write(line("error", message));
}
