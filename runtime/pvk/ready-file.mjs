import { rm, rename, writeFile } from "node:fs/promises";
import path from "node:path";

// The shell polls the ready file and may read it at any moment, so it must
// never see a half-written one: write a sibling temporary file, then rename
// it over the target (atomic within one directory).
export async function publishReadyDescriptor(readyFile, url) {
  const descriptor = JSON.stringify({ version: 1, url });
  const temporary = path.join(
    path.dirname(readyFile),
    `.${path.basename(readyFile)}.${process.pid}.tmp`,
  );
  try {
    await writeFile(temporary, descriptor, { encoding: "utf8", mode: 0o600 });
    await rename(temporary, readyFile);
  } catch (error) {
    await rm(temporary, { force: true });
    throw error;
  }
}

// A descriptor left behind would name a port nobody listens on any more.
export async function withdrawReadyDescriptor(readyFile) {
  await rm(readyFile, { force: true });
}
