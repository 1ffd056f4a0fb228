// Service socket load, side by side in one run: our Socket.IO stack (bench_socket_server)
// and the Node socket.io server from npm (node_socket_server.mjs) get the same workload
// from the same client processes, one after the other. P processes of socket.io-client,
// C WebSocket connections each, in groups of G; every connection keeps W "message" events
// in flight, each echoed to it as "message-back" and sent to the rest of its group as "m".
// Prints, per server, the events delivered to clients per second (echoes + broadcasts),
// the messages sent per second, and the server's peak resident memory (VmHWM).
//   node bench/online/service_load.mjs BENCH_SOCKET_SERVER [--procs P] [--clients C]
//        [--group G] [--window W] [--seconds S] [--only ours|node] [--client raw|socket.io]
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
  return i >= 0 ? args[i + 1] : fallback;
};
const clients = Number(option("--clients", 40));
const window = Number(option("--window", 10));
const seconds = Number(option("--seconds", 5));
const group = Number(option("--group", 4));

// A connection as the load sees it: emit "message", hear "message-back" and "m", close.
// "raw" speaks the Engine.IO and Socket.IO frames by hand over the `ws` package, so the
// clients cost little and the server is what is measured; "socket.io" is the reference
// client, much heavier per message.
async function connectRaw(port) {
  const WebSocket = require("ws");
  const ws = new WebSocket(`ws://127.0.0.1:${port}/socket.io/?EIO=4&transport=websocket`);
  const handlers = {};
  await new Promise((resolve, reject) => {
    ws.once("error", reject);
    ws.on("message", (data) => {
      const text = data.toString();
      if (text[0] === "0") return ws.send("40");
      if (text === "2") return ws.send("3");
      if (text.startsWith("40")) return resolve();
      if (text.startsWith('42["message-back"')) return handlers["message-back"]?.();
      if (text.startsWith('42["m"')) return handlers.m?.();
    });
  });
  return {
    on: (name, fn) => (handlers[name] = fn),
    emit: (name, value) => ws.send(`42${JSON.stringify([name, value])}`),
    close: () => ws.close(),
  };
}

async function connectSocketIo(port) {
  const { io } = require("socket.io-client");
  const s = io(`http://127.0.0.1:${port}`, { transports: ["websocket"], forceNew: true, reconnection: false });
  await new Promise((resolve) => s.once("connect", resolve));
  return s;
}

if (args.includes("--worker")) {
  const port = option("--worker", 0);
  const connect = option("--client", "raw") === "socket.io" ? connectSocketIo : connectRaw;
  const sockets = [];
  // One at a time, so each group's members are this process's neighbours.
  for (let i = 0; i < clients; i++) sockets.push(await connect(port));
  let received = 0;
  let sent = 0;
  let running = true;
  const payload = { o: "move", k: [12, 40], t: [31, 7], n: 3 };
  for (const s of sockets) {
    s.on("m", () => received++);
    s.on("message-back", () => {
      received++;
      if (running) {
        sent++;
        s.emit("message", payload);
      }
    });
  }
  process.on("message", (m) => {
    if (m === "go") {
      for (const s of sockets) for (let i = 0; i < window; i++) (sent++, s.emit("message", payload));
    }
    if (m === "mark") process.send({ received, sent });
    if (m === "stop") {
      running = false;
      for (const s of sockets) s.close();
      process.exit(0);
    }
  });
  process.send("ready");
} else {
  const program = args[0];
  const procs = Number(option("--procs", 4));
  const only = option("--only", "");
  const peakRss = (pid) => {
    const m = /VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
    return m ? Number(m[1]) : 0;
  };
  async function run(name, command, commandArgs) {
    const server = spawn(command, commandArgs);
    server.stderr.resume();
    const line = await new Promise((resolve) => createInterface({ input: server.stdout }).once("line", resolve));
    const { port } = JSON.parse(line);
    const workers = [];
    // Processes join one after another: groups stay within one process.
    for (let i = 0; i < procs; i++) {
      const w = fork(fileURLToPath(import.meta.url), [
        "--worker", String(port), "--clients", String(clients), "--window", String(window),
        "--client", option("--client", "raw"),
      ]);
      await new Promise((r) => w.once("message", r));
      workers.push(w);
    }
    const mark = () =>
      Promise.all(workers.map((w) => new Promise((r) => (w.once("message", r), w.send("mark"))))).then((all) =>
        all.reduce((a, b) => ({ received: a.received + b.received, sent: a.sent + b.sent }), { received: 0, sent: 0 }),
      );
    for (const w of workers) w.send("go");
    await new Promise((r) => setTimeout(r, 1500)); // warm up
    const first = await mark();
    const cpu0 = readFileSync(`/proc/${server.pid}/stat`, "utf8").split(" ");
    const t0 = process.hrtime.bigint();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const last = await mark();
    const elapsed = Number(process.hrtime.bigint() - t0) / 1e9;
    const cpu1 = readFileSync(`/proc/${server.pid}/stat`, "utf8").split(" ");
    // utime + stime, in clock ticks of 1/100 s.
    const ticks = (s) => Number(s[13]) + Number(s[14]);
    const result = {
      server: name,
      client: option("--client", "raw"),
      connections: procs * clients,
      group,
      window,
      delivered_per_second: Math.round((last.received - first.received) / elapsed),
      sent_per_second: Math.round((last.sent - first.sent) / elapsed),
      server_cpu_share: Number(((ticks(cpu1) - ticks(cpu0)) / 100 / elapsed).toFixed(2)),
      server_peak_rss_kb: peakRss(server.pid),
    };
    for (const w of workers) w.send("stop");
    server.kill("SIGTERM");
    await new Promise((r) => server.once("exit", r));
    return result;
  }
  const results = [];
  if (only !== "node") results.push(await run("tidewold (bench_socket_server)", program, ["--port", "0", "--group", String(group)]));
  if (only !== "ours")
    results.push(await run("node socket.io", process.execPath, [join(here, "node_socket_server.mjs"), "0", String(group)]));
  for (const r of results) console.log(JSON.stringify(r));
  if (results.length === 2)
    console.log(
      JSON.stringify({
        throughput_ratio: Number((results[0].delivered_per_second / results[1].delivered_per_second).toFixed(2)),
        memory_ratio: Number((results[0].server_peak_rss_kb / results[1].server_peak_rss_kb).toFixed(2)),
      }),
    );
}
