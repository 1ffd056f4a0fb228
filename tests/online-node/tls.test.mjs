// TLS served by tidewold-server itself: a certificate made here for this run (its key
// never leaves the temporary folder), trusted by the clients as their only authority.
// The service over https with a Secure session cookie; the Socket.IO layer over https
// polling, the upgrade and wss with the reference client.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { request as httpRequest } from "node:http";
import { request } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { after, before, describe, it } from "node:test";
import { io } from "socket.io-client";
import { startServer } from "./server.mjs";

let dir;
let ca;
let cert;
let key;
before(() => {
  dir = mkdtempSync(join(tmpdir(), "tidewold-tls-"));
  cert = join(dir, "cert.pem");
  key = join(dir, "key.pem");
  // Self-signed P-256, for the loopback address the tests use.
  execFileSync("openssl", [
    "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
    "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
    "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
  ], { stdio: "ignore" });
  ca = readFileSync(cert);
});
after(() => rmSync(dir, { recursive: true, force: true }));

function https(port, method, path, body) {
  return new Promise((resolve, reject) => {
    const headers = body ? { "content-type": "application/x-www-form-urlencoded" } : {};
    const req = request({ host: "127.0.0.1", port, method, path, ca, headers, timeout: 5000 }, (res) => {
      let text = "";
      res.on("data", (d) => (text += d));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, text }));
    });
    req.on("error", reject);
    req.end(body);
  });
}

async function startService(settings) {
  const file = join(dir, `settings-${Math.random().toString(36).slice(2)}.json`);
  writeFileSync(file, JSON.stringify(settings));
  const child = spawn(process.env.TIDEWOLD_SERVER, ["--data", join(dir, "data"), "--config", file], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  const log = [];
  createInterface({ input: child.stderr }).on("line", (line) => log.push(line));
  // "close" comes once the output has all been read, so the log is complete by then.
  const closed = once(child, "close").then(([code]) => code);
  const first = await Promise.race([
    once(createInterface({ input: child.stdout }), "line").then(([line]) => JSON.parse(line)),
    once(child, "exit").then(([code]) => ({ exit: code })),
  ]);
  return { child, log, first, closed };
}

describe("the service over TLS", { timeout: 20000 }, () => {
  it("answers https, marks the session cookie Secure and turns plain HTTP away", async () => {
    const { child, log, first, closed } = await startService({
      service_address: "127.0.0.1",
      service_port: 0,
      rooms_port: 0,
      password_iterations: 1000,
      tls_certificate_file: cert,
      tls_key_file: key,
    });
    try {
      assert.equal(first.tls, true, JSON.stringify(first));
      const health = await https(first.port, "GET", "/health");
      assert.equal(health.status, 200);
      assert.deepEqual(JSON.parse(health.text), { status: "ok" });
      const body = new URLSearchParams({ username: "secure-one", password: "long-enough-pw", create: "1" });
      const signed = await https(first.port, "POST", "/auth-local", body.toString());
      assert.equal(signed.status, 201, signed.text);
      assert.match(signed.headers["set-cookie"][0], /; HttpOnly; SameSite=Lax; Secure$/);

      // Plain HTTP on the TLS port gets no answer at all.
      const plain = await new Promise((resolve) => {
        const req = httpRequest({ host: "127.0.0.1", port: first.port, path: "/health", timeout: 5000 }, (res) =>
          resolve(`answered ${res.statusCode}`),
        );
        req.on("error", () => resolve("refused"));
        req.on("timeout", () => req.destroy());
        req.end();
      });
      assert.equal(plain, "refused");

      // The rooms are served with the same certificate: an Engine.IO handshake over https.
      const rooms = await https(first.rooms_port, "GET", "/socket.io/?EIO=4&transport=polling");
      assert.equal(rooms.status, 200, rooms.text);
      assert.match(rooms.text, /^0\{"sid":/);
    } finally {
      child.kill("SIGTERM");
      assert.equal(await closed, 0);
    }
    assert.ok(log.some((l) => JSON.parse(l).event === "tls-refused"));
  });

  it("stops at once on a missing key, a key of another certificate or half the TLS settings", async () => {
    const otherKey = join(dir, "other-key.pem");
    execFileSync("openssl", ["genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-out", otherKey], {
      stdio: "ignore",
    });
    const base = { service_address: "127.0.0.1", service_port: 0, rooms_port: 0 };
    const cases = [
      [{ tls_certificate_file: cert, tls_key_file: join(dir, "missing.pem") }, 1, "tls-failed"],
      [{ tls_certificate_file: cert, tls_key_file: otherKey }, 1, "tls-failed"],
      [{ tls_certificate_file: cert }, 2, "config-failed"],
    ];
    for (const [settings, status, event] of cases) {
      const { child, log, first, closed } = await startService({ ...base, ...settings });
      if (first.exit === undefined) child.kill("SIGKILL");
      assert.equal(await closed, status, JSON.stringify(settings));
      const line = log.map((l) => JSON.parse(l)).find((l) => l.event === event);
      assert.ok(line, log.join("\n"));
      // The error names files, never what is in them.
      assert.doesNotMatch(line.detail, /BEGIN|PRIVATE/);
    }
  });
});

describe("Socket.IO over TLS", { timeout: 20000 }, () => {
  let server;
  before(async () => {
    server = await startServer(["--tls-certificate", cert, "--tls-key", key], "https");
  });
  after(async () => {
    assert.equal(await server.stop(), 0);
  });

  for (const [name, options] of [
    ["wss alone", { transports: ["websocket"] }],
    ["https polling, then the upgrade to wss", { transports: ["polling", "websocket"] }],
    ["https polling alone", { transports: ["polling"] }],
  ]) {
    it(`echoes text and bytes over ${name}`, async () => {
      const socket = io(server.url, { ...options, ca, forceNew: true, reconnection: false });
      try {
        await once(socket, "connect");
        if (options.transports.length === 2 && socket.io.engine.transport.name !== "websocket")
          await once(socket.io.engine, "upgrade");
        assert.equal(socket.io.engine.transport.name, options.transports.at(-1));
        const back = once(socket, "message-back");
        socket.emit("message", "over tls", Buffer.from([1, 2, 3]));
        const [text, bytes] = await back;
        assert.equal(text, "over tls");
        assert.deepEqual([...bytes], [1, 2, 3]);
        const acked = await socket.timeout(3000).emitWithAck("message-with-ack", { n: 7 });
        assert.deepEqual(acked, { n: 7 });
      } finally {
        socket.close();
      }
    });
  }

  it("refuses a client that does not trust the certificate", async () => {
    const socket = io(server.url, { transports: ["websocket"], forceNew: true, reconnection: false });
    const [error] = await once(socket, "connect_error");
    assert.ok(error);
    socket.close();
  });
});
