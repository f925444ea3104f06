import path from "node:path";

// The four directories the desktop shell hands to its runtime. All are
// required: without them the runtime cannot know where to publish itself.
export const ENVIRONMENT_VARIABLES = Object.freeze({
  resourceRoot: "KESTRIMO_DESKTOP_RESOURCE_ROOT",
  dataRoot: "KESTRIMO_DESKTOP_DATA_ROOT",
  readyFile: "KESTRIMO_DESKTOP_READY_FILE",
  workingDirectory: "KESTRIMO_DESKTOP_WORKING_DIRECTORY",
});

export class EnvironmentError extends Error {}

// Reads the directories from `env`. Throws an EnvironmentError naming every
// variable that is missing, empty or not an absolute path.
export function readDesktopEnvironment(env) {
  const settings = {};
  const problems = [];
  for (const [key, name] of Object.entries(ENVIRONMENT_VARIABLES)) {
    const value = env[name];
    if (value === undefined || value === "") {
      problems.push(`${name} is not set`);
    } else if (!path.isAbsolute(value)) {
      problems.push(`${name} must be an absolute path, got ${JSON.stringify(value)}`);
    } else {
      settings[key] = value;
    }
  }
  if (problems.length > 0) {
    throw new EnvironmentError(
      `${problems.join("; ")} (the KESTRIMO desktop shell sets these when it starts the runtime)`,
    );
  }
  return settings;
}
