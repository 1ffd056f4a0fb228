// Echo load: P client processes with C socket.io-client connections each, over WebSocket,
// every connection keeping W messages in flight; prints the echoes per second over S
// seconds and the server's peak resident memory.
//   node bench/online/echo_load.mjs SERVER_PROGRAM [--node] [--procs P] [--clients C] [--window W] [--seconds S]
// With --node the Node socket.io server from npm runs the same workload instead.
import { fork, spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, "../../tests/online-node/node_modules/x.js"));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? Number(args[i + 1]) : fallback;
};
const clients = option("--clients", 25);
const window = option("--window", 20);
const seconds = option("--seconds", 5);

if (args.includes("--worker")) {
  const { io } = require("socket.io-client");
  const port = option("--worker", 0);
  const sockets = await Promise.all(
    Array.from({ length: clients }, () => {
      const s = io(`http://127.0.0.1:${port}`, { transports: ["websocket"], forceNew: true, reconnection: false });
      return new Promise((resolve) => s.once("connect", () => resolve(s)));
    }),
  );
  let received = 0;
  let running = true;
  const payload = { text: "hello", n: 1, list: [1, 2, 3] };
  for (const s of sockets) {
    s.on("message-back", () => {
      received++;
      if (running) s.emit("message", payload);
    });
    for (let i = 0; i < window; i++) s.emit("message", payload);
  }
  process.on("message", (m) => {
    if (m === "mark") process.send({ received });
    if (m === "stop") {
      running = false;
      for (const s of sockets) s.close();
      process.exit(0);
    }
  });
  process.send("ready");
} else {
  const useNode = args.includes("--node");
  const procs = option("--procs", 4);
  const server = useNode
    ? spawn(process.execPath, [join(here, "node_echo_server.mjs"), "0"])
    : spawn(args[0], ["--protocol-echo", "--port", "0", "--address", "127.0.0.1"]);
  server.stderr.resume();
  const line = await new Promise((resolve) => createInterface({ input: server.stdout }).once("line", resolve));
  const { port } = JSON.parse(line);
  let peak = 0;
  const sampler = setInterval(() => {
    const rss = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${server.pid}/status`, "utf8"));
    if (rss) peak = Math.max(peak, Number(rss[1]));
  }, 100);
  const workers = Array.from({ length: procs }, () =>
    fork(fileURLToPath(import.meta.url), ["--worker", String(port), "--clients", String(clients), "--window", String(window)]),
  );
  await Promise.all(workers.map((w) => new Promise((r) => w.once("message", r))));
  const mark = () =>
    Promise.all(workers.map((w) => new Promise((r) => (w.once("message", (m) => r(m.received)), w.send("mark"))))).then(
      (counts) => counts.reduce((a, b) => a + b, 0),
    );
  await new Promise((r) => setTimeout(r, 1000)); // warm up
  const first = await mark();
  const t0 = process.hrtime.bigint();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const count = (await mark()) - first;
  const elapsed = Number(process.hrtime.bigint() - t0) / 1e9;
  clearInterval(sampler);
  console.log(
    JSON.stringify({
      server: useNode ? "node socket.io" : "tidewold-server",
      client_processes: procs,
      connections: procs * clients,
      window,
      messages_per_second: Math.round(count / elapsed),
      server_peak_rss_kb: peak,
    }),
  );
  for (const w of workers) w.send("stop");
  server.kill("SIGTERM");
}
