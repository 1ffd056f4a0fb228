// Runs every *.test.mjs here with node's test runner. Exits 77 (a skip for CTest) when the
// npm packages are not installed yet: ./test installs them with `npm ci`.
import { spawnSync } from "node:child_process";
import { existsSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
for (const name of ["socket.io-client", "engine.io-client", "ws"]) {
  if (!existsSync(join(here, "node_modules", name, "package.json"))) {
    console.log(`${name} is not installed in ${here}: run ./test, or npm ci there`);
    process.exit(77);
  }
}
if (!process.env.TIDEWOLD_SERVER) {
  console.log("TIDEWOLD_SERVER must name the tidewold-server program");
  process.exit(2);
}
const files = readdirSync(here).filter((f) => f.endsWith(".test.mjs")).map((f) => join(here, f));
const run = spawnSync(process.execPath, ["--test", ...files], { stdio: "inherit" });
process.exit(run.status ?? 1);
