// The real service socket under load: tidewold-server as the web service (its own
// ServiceSocket, session check, store and matchmaker), with P client processes of C
// signed-in accounts each, every account on its own WebSocket connection. Three phases of S
// seconds, one after another on the same connections:
//   online-count   each connection keeps W "online-count" in flight (answered at once)
//   request-count  the same with "request-count"
//   mm             each connection searches ("mm" twd quick), and on the answer cancels
//                  ("mm-cancel") and searches again; quick matches are of four, so the
//                  searches that meet form matches and open rooms, as they would
// Prints, per phase, the messages the service took and sent per second, the round trips
// per second, the service's CPU share, and its peak resident memory (VmHWM).
//   node bench/online/service_socket_load.mjs TIDEWOLD_SERVER [--procs P] [--clients C]
//        [--window W] [--seconds S]
import { fork } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, "../../tests/online-node/node_modules/x.js"));
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const window = Number(option("--window", 4));
const seconds = Number(option("--seconds", 5));
const PHASES = ["online-count", "request-count", "mm"];

// One signed-in connection speaking the Engine.IO and Socket.IO frames by hand over `ws`,
// so the clients cost little and the service is what is measured.
async function connect(port, cookie) {
  const WebSocket = require("ws");
  const ws = new WebSocket(`ws://127.0.0.1:${port}/socket.io/?EIO=4&transport=websocket&gc=twd`, {
    headers: { cookie },
  });
  const handlers = {};
  await new Promise((resolve, reject) => {
    ws.once("error", reject);
    ws.on("message", (data) => {
      const text = data.toString();
      if (text[0] === "0") return ws.send("40");
      if (text === "2") return ws.send("3");
      if (text.startsWith("40")) return resolve();
      if (text.startsWith("44")) return reject(new Error(`refused: ${text}`));
      if (!text.startsWith("42")) return;
      const [event, ...rest] = JSON.parse(text.slice(2));
      handlers[event]?.(...rest);
    });
  });
  return {
    on: (name, fn) => (handlers[name] = fn),
    emit: (...event) => ws.send(`42${JSON.stringify(event)}`),
    close: () => ws.close(),
  };
}

if (args.includes("--worker")) {
  const port = Number(option("--worker", 0));
  const cookies = JSON.parse(option("--cookies", "[]"));
  const sockets = [];
  for (const cookie of cookies) sockets.push(await connect(port, cookie));
  let phase = "";
  const count = { in: 0, out: 0, trips: 0, matched: 0 };
  for (const s of sockets) {
    for (const counter of ["online-count", "request-count"])
      s.on(counter, () => {
        count.out++;
        count.trips++;
        if (phase === counter) {
          count.in++;
          s.emit(counter);
        }
      });
    s.on("mm", (answer) => {
      count.out++;
      count.trips++;
      if (answer !== "ok") count.matched++;
      if (phase !== "mm") return;
      // A search answered: give it up and search again.
      count.in += 2;
      s.emit("mm-cancel");
      s.emit("mm", "twd", "quick");
    });
    s.on("mm-meta", () => count.out++);
  }
  process.on("message", (m) => {
    if (m.start) {
      phase = m.start;
      for (const s of sockets)
        for (let i = 0; i < (phase === "mm" ? 1 : window); i++) {
          count.in++;
          if (phase === "mm") s.emit("mm", "twd", "quick");
          else s.emit(phase);
        }
    }
    if (m.pause) {
      phase = "";
      if (m.pause === "mm") for (const s of sockets) s.emit("mm-cancel");
    }
    if (m.mark) process.send({ ...count });
    if (m.stop) {
      for (const s of sockets) s.close();
      process.exit(0);
    }
  });
  process.send("ready");
} else {
  process.env.TIDEWOLD_SERVER = args[0];
  const { startService, sleep } = await import("../../tests/online-node/server.mjs");
  const procs = Number(option("--procs", 4));
  const clients = Number(option("--clients", 50));
  const service = await startService({
    account_creations: 1000000,
    mm_quick_players: 4,
    mm_fill_seconds: 3600,
    room_join_seconds: 2,
  });
  // The service writes a line per HTTP request; the load itself writes none.
  const post = async (cookie, path, fields) => {
    const res = await fetch(service.url + path, {
      method: "POST",
      headers: { cookie, "content-type": "application/x-www-form-urlencoded" },
      body: new URLSearchParams(fields).toString(),
    });
    await res.arrayBuffer();
    return res;
  };
  const account = async (i) => {
    const name = `load_${i}`;
    const res = await post("", "/auth-local", { username: name, password: "long-enough-pw", create: "1" });
    if (res.status !== 201) throw new Error(`account ${name}: ${res.status}`);
    const cookie = res.headers.get("set-cookie").split(";")[0];
    await post(cookie, "/user/terms-agree", { agree: "agree" });
    await post(cookie, "/user/username-set", { username: name });
    return cookie;
  };
  const cookies = [];
  for (let i = 0; i < procs * clients; i += 25)
    cookies.push(...(await Promise.all(Array.from({ length: Math.min(25, procs * clients - i) }, (_, j) => account(i + j)))));
  const port = Number(new URL(service.url).port);
  const workers = [];
  for (let p = 0; p < procs; p++) {
    const w = fork(fileURLToPath(import.meta.url), [
      "--worker", String(port), "--window", String(window),
      "--cookies", JSON.stringify(cookies.slice(p * clients, (p + 1) * clients)),
    ]);
    await new Promise((r) => w.once("message", r));
    workers.push(w);
  }
  const pid = service.child.pid;
  const mark = () =>
    Promise.all(workers.map((w) => new Promise((r) => (w.once("message", r), w.send({ mark: true }))))).then((all) =>
      all.reduce((a, b) => Object.fromEntries(Object.keys(a).map((k) => [k, a[k] + b[k]]))),
    );
  const ticks = () => {
    const s = readFileSync(`/proc/${pid}/stat`, "utf8").split(" ");
    return Number(s[13]) + Number(s[14]);
  };
  const results = [];
  for (const phase of PHASES) {
    for (const w of workers) w.send({ start: phase });
    await sleep(1000); // warm up
    const first = await mark();
    const cpu0 = ticks();
    const t0 = process.hrtime.bigint();
    await sleep(seconds * 1000);
    const last = await mark();
    const elapsed = Number(process.hrtime.bigint() - t0) / 1e9;
    const cpu = (ticks() - cpu0) / 100 / elapsed;
    for (const w of workers) w.send({ pause: phase });
    await sleep(500);
    const rate = (k) => Math.round((last[k] - first[k]) / elapsed);
    results.push({
      phase,
      connections: cookies.length,
      window: phase === "mm" ? 1 : window,
      taken_per_second: rate("in"),
      sent_per_second: rate("out"),
      round_trips_per_second: rate("trips"),
      ...(phase === "mm" ? { matched_per_second: rate("matched") } : {}),
      service_cpu_share: Number(cpu.toFixed(2)),
    });
  }
  const peak = /VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
  for (const w of workers) w.send({ stop: true });
  for (const r of results) console.log(JSON.stringify({ ...r, service_peak_rss_kb: peak ? Number(peak[1]) : 0 }));
  console.log(JSON.stringify({ stopped: await service.stop() }));
}
