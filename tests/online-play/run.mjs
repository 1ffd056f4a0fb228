// Plays a game script against a real tidewold-server: starts the service on free loopback
// ports with its own data folder, runs the game headless with --online-address pointing at
// it, and exits with the game's code.
//
//   node run.mjs GAME SCRIPT [game options…]
//
// A script line "# server: {…}" adds settings of the service (docs/SERVER.md).
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

const [game, script, ...gameArgs] = process.argv.slice(2);
if (!process.env.TIDEWOLD_SERVER || !game || !script) {
  console.error("usage: TIDEWOLD_SERVER=… node run.mjs GAME SCRIPT [options]");
  process.exit(2);
}
const dir = mkdtempSync(join(tmpdir(), "twd-online-play-"));
const extra = {};
for (const line of readFileSync(script, "utf8").split("\n")) {
  const m = line.match(/^# server: (.*)$/);
  if (m) Object.assign(extra, JSON.parse(m[1]));
}
const config = { service_address: "127.0.0.1", service_port: 0, rooms_port: 0, password_iterations: 1000, ...extra };
writeFileSync(join(dir, "settings.json"), JSON.stringify(config));

const server = spawn(process.env.TIDEWOLD_SERVER, ["--data", join(dir, "data"), "--config", join(dir, "settings.json")], {
  stdio: ["ignore", "pipe", process.env.TIDEWOLD_TEST_LOG ? "inherit" : "ignore"],
});
const timer = setTimeout(() => server.kill("SIGKILL"), 10000);
let listening = false;
server.on("exit", () => {
  if (listening) return;
  console.error("tidewold-server exited before listening");
  process.exit(1);
});
const [first] = await once(createInterface({ input: server.stdout }), "line");
listening = true;
clearTimeout(timer);
const { port } = JSON.parse(first);

const child = spawn(
  game,
  ["--script", script, "--data-dir", join(dir, "game"), "--online-address", `http://127.0.0.1:${port}`, ...gameArgs],
  { stdio: "inherit", env: { ...process.env, SDL_VIDEODRIVER: process.env.SDL_VIDEODRIVER ?? "dummy", SDL_AUDIODRIVER: "none" } },
);
const [code] = await once(child, "exit");
server.kill("SIGTERM");
await once(server, "exit");
rmSync(dir, { recursive: true, force: true });
process.exit(code ?? 1);
