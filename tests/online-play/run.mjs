// Plays game scripts against a real tidewold-server: starts the service on free loopback
// ports with its own data folder, runs one headless game per script (each with its own
// data folder) pointed at it, and fails when any game fails or the time runs out.
//
//   node run.mjs GAME SCRIPT [SCRIPT…] [game options…]
//
// One script is one game, named after its file. A script with "# client: NAME [options]"
// lines is a scenario: each such line starts the script of one game, which runs to the next
// one; the lines before the first are the beginning of every game's script. Each game gets
// the scenario file's own line numbers, so a failure names the line in the file.
//
// Lines the runner reads (in any script):
//   # server: {…}                     settings of the service (docs/SERVER.md)
//   # time-limit: SECONDS             for the whole run (default 240)
//   # latency: MS                     a TCP proxy between the games and the service and rooms
//                                     that holds every chunk MS milliseconds each way
//   # double: {"/path": {…}}          answers these paths of the service with this JSON and
//                                     hands every other request to the real service
//   # on: SIGNAL ACTION               when a game signals SIGNAL ("signal NAME"), the runner
//                                     does ACTION ("kill-server": the service dies at once;
//                                     "start-server": it comes back on the same ports) and
//                                     then signals ACTION itself
//   # expect-user: LOGIN PASSWORD {…} once the games have ended, that local account as the
//                                     service keeps it (GET /user/login): each field equals
//                                     the value, or compares with "> N", ">= N", "< N", "<= N",
//                                     "!= N"
import { spawn, spawnSync } from "node:child_process";
import { once } from "node:events";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import http from "node:http";
import net from "node:net";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { createInterface } from "node:readline";

const argv = process.argv.slice(2);
const game = argv.shift();
const scripts = [];
while (argv.length && !argv[0].startsWith("--")) scripts.push(argv.shift());
const gameArgs = argv;
if (!process.env.TIDEWOLD_SERVER || !game || !scripts.length) {
  console.error("usage: TIDEWOLD_SERVER=… node run.mjs GAME SCRIPT [SCRIPT…] [options]");
  process.exit(2);
}

const dir = mkdtempSync(join(tmpdir(), "twd-online-play-"));
const signals = join(dir, "signals");
mkdirSync(signals);

// ---- the scripts: directives, and one script per game ----

const extra = {};
const expectUsers = [];
const actions = [];
const doubles = {};
let timeLimit = 240;
let latency = 0;
const clients = [];
for (const file of scripts) {
  const lines = readFileSync(file, "utf8").split("\n");
  const starts = [];
  lines.forEach((line, i) => {
    let m;
    if ((m = line.match(/^# server: (.*)$/))) Object.assign(extra, JSON.parse(m[1]));
    else if ((m = line.match(/^# time-limit: (\d+)\s*$/))) timeLimit = Number(m[1]);
    else if ((m = line.match(/^# latency: (\d+)\s*$/))) latency = Number(m[1]);
    else if ((m = line.match(/^# double: (.*)$/))) Object.assign(doubles, JSON.parse(m[1]));
    else if ((m = line.match(/^# on: (\S+) (kill-server|start-server)\s*$/))) actions.push({ signal: m[1], action: m[2] });
    else if ((m = line.match(/^# expect-user: (\S+) (\S+) (\{.*\})\s*$/)))
      expectUsers.push({ login: m[1], password: m[2], want: JSON.parse(m[3]) });
    else if ((m = line.match(/^# client: (\S+)\s*(.*)$/))) starts.push({ at: i, name: m[1], args: m[2].split(/\s+/).filter(Boolean) });
  });
  if (!starts.length) {
    clients.push({ name: basename(file, ".txt"), script: file, args: [] });
    continue;
  }
  // Each game's lines: the shared beginning, its own section, blanks elsewhere.
  starts.forEach((s, k) => {
    const end = k + 1 < starts.length ? starts[k + 1].at : lines.length;
    const own = lines.map((line, i) => (i < starts[0].at || (i >= s.at && i < end) ? line : ""));
    const path = join(dir, `${s.name}.txt`);
    writeFileSync(path, own.join("\n"));
    clients.push({ name: s.name, script: path, args: s.args, source: file });
  });
}
if (new Set(clients.map((c) => c.name)).size !== clients.length) {
  console.error("two games of the run have one name");
  process.exit(2);
}

// ---- the service ----

const serverLog = [];
let server = null;
let ports = null;
async function startServer() {
  const fixed = ports ? { service_port: ports.port, rooms_port: ports.rooms } : {};
  const config = { service_address: "127.0.0.1", service_port: 0, rooms_port: 0, password_iterations: 1000, ...extra, ...fixed };
  writeFileSync(join(dir, "settings.json"), JSON.stringify(config));
  const child = spawn(process.env.TIDEWOLD_SERVER, ["--data", join(dir, "data"), "--config", join(dir, "settings.json")], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  createInterface({ input: child.stderr }).on("line", (line) => {
    if (process.env.TIDEWOLD_TEST_LOG) console.error(`[server] ${line}`);
    serverLog.push(line);
    if (serverLog.length > 60) serverLog.shift();
  });
  const timer = setTimeout(() => child.kill("SIGKILL"), 10000);
  const first = await Promise.race([
    once(createInterface({ input: child.stdout }), "line").then(([line]) => line),
    once(child, "exit").then(() => null),
  ]);
  clearTimeout(timer);
  if (first === null) throw new Error("tidewold-server exited before listening");
  const { port, rooms_port } = JSON.parse(first);
  ports = { port, rooms: rooms_port };
  server = child;
}
async function stopServer(signal) {
  if (!server || server.exitCode !== null || server.signalCode !== null) return;
  const gone = once(server, "exit");
  server.kill(signal);
  await gone;
}

// A TCP relay that holds every chunk `latency` ms each way, in order; ends follow the data.
function relay(upstreamPort) {
  const sockets = new Set();
  const proxy = net.createServer((down) => {
    const up = net.connect(upstreamPort, "127.0.0.1");
    sockets.add(down);
    sockets.add(up);
    const pipe = (from, to) => {
      from.on("data", (chunk) => setTimeout(() => to.writable && to.write(chunk), latency));
      from.on("end", () => setTimeout(() => to.end(), latency));
      from.on("error", () => setTimeout(() => to.destroy(), latency));
      from.on("close", () => {
        sockets.delete(from);
        setTimeout(() => to.destroy(), latency + 5);
      });
    };
    pipe(down, up);
    pipe(up, down);
  });
  return new Promise((resolve) =>
    proxy.listen(0, "127.0.0.1", () => resolve({ port: proxy.address().port, close: () => {
      for (const s of sockets) s.destroy();
      proxy.close();
    } })),
  );
}

// Answers the doubled paths itself and hands the rest to the service (plain HTTP only).
function double(upstreamPort) {
  const front = http.createServer((req, res) => {
    const path = req.url.split("?")[0];
    if (path in doubles) {
      res.writeHead(200, { "content-type": "application/json" });
      res.end(JSON.stringify(doubles[path]));
      return;
    }
    const onward = http.request({ host: "127.0.0.1", port: upstreamPort, method: req.method, path: req.url, headers: req.headers }, (answer) => {
      res.writeHead(answer.statusCode, answer.headers);
      answer.pipe(res);
    });
    onward.on("error", () => res.destroy());
    req.pipe(onward);
  });
  return new Promise((resolve) =>
    front.listen(0, "127.0.0.1", () => resolve({ port: front.address().port, close: () => front.close() })),
  );
}

// ---- the store as the service keeps it ----

async function userOf(login, password) {
  const base = `http://127.0.0.1:${ports.port}`;
  const signIn = await fetch(`${base}/auth-local`, {
    method: "POST",
    headers: { "content-type": "application/x-www-form-urlencoded" },
    body: new URLSearchParams({ username: login, password }).toString(),
  });
  if (!signIn.ok) throw new Error(`${login} cannot sign in: ${signIn.status}`);
  const cookie = (signIn.headers.getSetCookie?.() ?? [signIn.headers.get("set-cookie")]).map((c) => c.split(";")[0]).join("; ");
  const answer = await fetch(`${base}/user/login`, { headers: { cookie } });
  const body = await answer.json();
  if (!body.success || !body.user) throw new Error(`${login}: /user/login answered ${JSON.stringify(body)}`);
  return body.user;
}

function holds(value, want) {
  const m = typeof want === "string" && want.match(/^(<=|>=|!=|<|>)\s*(-?\d+(?:\.\d+)?)$/);
  if (!m) return JSON.stringify(value) === JSON.stringify(want);
  const b = Number(m[2]);
  return { "<": value < b, "<=": value <= b, ">": value > b, ">=": value >= b, "!=": value !== b }[m[1]];
}

// ---- the run ----

let failed = false;
const say = (who, line) => console.log(`[${who}] ${line}`);
const fail = (why) => {
  failed = true;
  console.error(`FAILED: ${why}`);
};

await startServer();
const fronts = [];
let servicePort = ports.port;
let roomsPort = ports.rooms;
if (Object.keys(doubles).length) {
  const d = await double(servicePort);
  fronts.push(d);
  servicePort = d.port;
}
if (latency > 0) {
  const s = await relay(servicePort);
  const r = await relay(ports.rooms);
  fronts.push(s, r);
  servicePort = s.port;
  roomsPort = r.port;
}

// The runner's own answers to the games' signals.
const done = new Set();
const watcher = setInterval(async () => {
  for (const name of readdirSync(signals)) {
    for (const a of actions) {
      if (a.signal !== name || done.has(a)) continue;
      done.add(a);
      say("runner", `${a.signal}: ${a.action}`);
      if (a.action === "kill-server") await stopServer("SIGKILL");
      else await startServer().catch((e) => fail(e.message));
      writeFileSync(join(signals, a.action), "");
    }
  }
}, 50);

// A game that plays rooms is told their port (it would go to 3000 otherwise).
const roomPortOption = spawnSync(game, ["--help"], { encoding: "utf8" }).stdout.includes("--room-port");
const env = { ...process.env, SDL_VIDEODRIVER: process.env.SDL_VIDEODRIVER ?? "dummy", SDL_AUDIODRIVER: "none" };
const running = new Map();
const results = clients.map(
  (c) =>
    new Promise((resolve) => {
      const child = spawn(
        game,
        [
          "--script", c.script,
          "--data-dir", join(dir, "game", c.name),
          "--online-address", `http://127.0.0.1:${servicePort}`,
          ...(roomPortOption ? ["--room-port", String(roomsPort)] : []),
          "--signals", signals,
          ...gameArgs,
          ...c.args,
        ],
        { stdio: ["ignore", "pipe", "pipe"], env },
      );
      running.set(c.name, child);
      // A failing line is named in the scenario's file, whose line numbers the game's copy keeps.
      const named = (l) => (c.source ? l.split(c.script).join(c.source) : l);
      for (const stream of [child.stdout, child.stderr]) createInterface({ input: stream }).on("line", (l) => say(c.name, named(l)));
      child.on("exit", (code, signal) => {
        running.delete(c.name);
        resolve({ name: c.name, code, signal });
      });
    }),
);

const limit = setTimeout(() => {
  fail(`the time limit of ${timeLimit} s ran out; still running: ${[...running.keys()].join(", ")}`);
  for (const child of running.values()) child.kill("SIGKILL");
}, timeLimit * 1000);

// The first game that fails ends the others: they would only wait for it.
for (const pending = new Set(results); pending.size; ) {
  const r = await Promise.race([...pending].map((p) => p.then((v) => ({ v, p }))));
  pending.delete(r.p);
  const { name, code, signal } = r.v;
  if (code === 0) {
    say(name, "passed");
    continue;
  }
  if (!failed) fail(`${name} ended with ${signal ?? `code ${code}`}`);
  for (const child of running.values()) child.kill("SIGKILL");
}
clearTimeout(limit);
clearInterval(watcher);

if (!failed && expectUsers.length) {
  if (!server || server.exitCode !== null || server.signalCode !== null) await startServer();
  for (const { login, password, want } of expectUsers) {
    try {
      const user = await userOf(login, password);
      for (const [key, value] of Object.entries(want)) {
        if (!holds(user[key], value)) fail(`${login}: ${key} is ${JSON.stringify(user[key])}, not ${JSON.stringify(value)}`);
      }
      if (!failed) say("store", `${login}: ${Object.keys(want).map((k) => `${k} ${JSON.stringify(user[k])}`).join(", ")}`);
    } catch (e) {
      fail(e.message);
    }
  }
}

for (const f of fronts) f.close();
await stopServer("SIGTERM");
if (failed && !process.env.TIDEWOLD_TEST_LOG) for (const line of serverLog.slice(-30)) console.error(`[server] ${line}`);
rmSync(dir, { recursive: true, force: true });
process.exit(failed ? 1 : 0);
