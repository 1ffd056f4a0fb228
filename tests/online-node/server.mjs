// Starts tidewold-server in its protocol conformance mode on a free loopback port.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";

// `extra` adds options, `scheme` "https" when they turn on TLS.
export async function startServer(extra = [], scheme = "http") {
  const child = spawn(process.env.TIDEWOLD_SERVER, ["--protocol-echo", "--port", "0", "--address", "127.0.0.1", ...extra], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  const log = [];
  createInterface({ input: child.stderr }).on("line", (line) => {
    log.push(JSON.parse(line));
    if (process.env.TIDEWOLD_TEST_LOG) console.error(`server: ${line}`);
  });
  const lines = createInterface({ input: child.stdout });
  const timer = setTimeout(() => child.kill("SIGKILL"), 10000);
  const [first] = await Promise.race([
    once(lines, "line"),
    once(child, "exit").then(() => {
      throw new Error("tidewold-server exited before listening");
    }),
  ]);
  clearTimeout(timer);
  const { port } = JSON.parse(first);
  const url = `${scheme}://127.0.0.1:${port}`;
  return {
    port,
    url,
    wsUrl: url.replace("http", "ws"),
    log,
    // Log lines come through a pipe and may trail what the client saw; wait for one.
    async waitLog(test, ms = 2000) {
      for (const end = Date.now() + ms; Date.now() < end; await sleep(10)) {
        if (log.some(test)) return true;
      }
      return false;
    },
    // Resolves with the exit code; a clean SIGTERM stop exits 0.
    async stop() {
      if (child.exitCode !== null) return child.exitCode;
      child.kill("SIGTERM");
      const [code] = await once(child, "exit");
      return code;
    },
  };
}

// A form POST to the service, as the game sends one: the status, the JSON reply and the
// session cookie it set ("name=value", and the whole header).
export async function postForm(url, path, fields = {}, cookie) {
  const headers = { "content-type": "application/x-www-form-urlencoded" };
  if (cookie) headers.cookie = cookie;
  const res = await fetch(url + path, {
    method: "POST",
    headers,
    body: new URLSearchParams(fields).toString(),
    signal: AbortSignal.timeout(10000),
  });
  const setCookie = res.headers.get("set-cookie");
  return { status: res.status, json: JSON.parse(await res.text()), cookie: setCookie?.split(";")[0], setCookie };
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Resolves with the next event of a kind, buffering those that came before anyone asked.
export function buffered(emitter, kinds) {
  const queues = Object.fromEntries(kinds.map((k) => [k, []]));
  const waiting = Object.fromEntries(kinds.map((k) => [k, []]));
  for (const kind of kinds) {
    emitter.on(kind, (...args) => {
      const value = args.length <= 1 ? args[0] : args;
      if (waiting[kind].length) waiting[kind].shift()(value);
      else queues[kind].push(value);
    });
  }
  return (kind) =>
    queues[kind].length ? Promise.resolve(queues[kind].shift()) : new Promise((r) => waiting[kind].push(r));
}

// A plain WebSocket whose frames come as strings (text) or Buffers (binary), in order.
export async function rawSocket(WebSocket, url, { waitOpen = true } = {}) {
  const ws = new WebSocket(url);
  const frames = [];
  const waiting = [];
  ws.on("message", (data, isBinary) => {
    const frame = isBinary ? Buffer.from(data) : data.toString();
    if (waiting.length) waiting.shift()(frame);
    else frames.push(frame);
  });
  ws.on("error", () => {});
  const closed = new Promise((resolve) => ws.on("close", (code) => resolve(code)));
  if (waitOpen) await once(ws, "open");
  return {
    ws,
    closed,
    next: () => (frames.length ? Promise.resolve(frames.shift()) : new Promise((r) => waiting.push(r))),
    // The next frame that is not a ping.
    async nextData() {
      for (;;) {
        const frame = await this.next();
        if (frame !== "2") return frame;
        ws.send("3");
      }
    },
    send: (data) => ws.send(data),
  };
}

// tidewold-server as the web service, with its data in `dir` and `settings` over what every
// test wants: loopback, free ports for the service and the rooms, quick password hashing.
// `lines` are its log lines as written, `events` those that are JSON, parsed.
export async function startService(settings = {}, dir = mkdtempSync(join(tmpdir(), "tidewold-service-"))) {
  const file = join(dir, "settings.json");
  writeFileSync(
    file,
    JSON.stringify({
      service_address: "127.0.0.1",
      service_port: 0,
      rooms_address: "127.0.0.1",
      rooms_port: 0,
      password_iterations: 1000,
      ...settings,
    }),
  );
  const child = spawn(process.env.TIDEWOLD_SERVER, ["--data", join(dir, "data"), "--config", file], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  const lines = [];
  const events = [];
  createInterface({ input: child.stderr }).on("line", (line) => {
    lines.push(line);
    try {
      events.push(JSON.parse(line));
    } catch {
      // Only the service's own lines are JSON.
    }
    if (process.env.TIDEWOLD_TEST_LOG) console.error(`server: ${line}`);
  });
  const timer = setTimeout(() => child.kill("SIGKILL"), 10000);
  const [first] = await Promise.race([
    once(createInterface({ input: child.stdout }), "line"),
    once(child, "exit").then(() => {
      throw new Error(`tidewold-server exited before listening: ${lines.join("\n")}`);
    }),
  ]);
  clearTimeout(timer);
  const listening = JSON.parse(first);
  return {
    dir,
    child,
    lines,
    events,
    url: `http://127.0.0.1:${listening.port}`,
    rooms: `http://127.0.0.1:${listening.rooms_port}`,
    // Resolves with the exit code (0 for a clean SIGTERM stop) once the data is removed.
    async stop() {
      if (child.exitCode === null) {
        child.kill("SIGTERM");
        await once(child, "close");
      }
      rmSync(dir, { recursive: true, force: true });
      return child.exitCode;
    },
  };
}
