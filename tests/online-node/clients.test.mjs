// tidewold-server with the reference clients, over each transport and the upgrade between.
import assert from "node:assert/strict";
import { once } from "node:events";
import { after, before, describe, it } from "node:test";
import { Socket as EngineSocket } from "engine.io-client";
import { io } from "socket.io-client";
import { startServer } from "./server.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(async () => {
  assert.equal(await server.stop(), 0);
});

const TRANSPORTS = {
  polling: ["polling"],
  websocket: ["websocket"],
  upgrade: ["polling", "websocket"],
};

function client(transports, { nsp = "/", auth } = {}) {
  return io(server.url + nsp, { transports, auth, forceNew: true, reconnection: false, timeout: 3000 });
}

// Connects and returns the socket with the greeting it got.
async function connected(transports, options) {
  const socket = client(transports, options);
  const greeting = once(socket, "auth");
  await Promise.race([
    once(socket, "connect"),
    once(socket, "connect_error").then(([e]) => Promise.reject(e)),
  ]);
  const [auth] = await greeting;
  return { socket, auth };
}

const bytes = (value) => Buffer.from(value);
const disconnected = (socket) => once(socket, "disconnect").then(([reason]) => reason);

for (const [name, transports] of Object.entries(TRANSPORTS)) {
  describe(`socket.io-client over ${name}`, { timeout: 8000 }, () => {
    it("connects and is greeted with its auth payload, or {} without one", async () => {
      const plain = await connected(transports);
      assert.deepEqual(plain.auth, {});
      assert.ok(plain.socket.id);
      const withAuth = await connected(transports, { auth: { token: "123", n: [1, 2] } });
      assert.deepEqual(withAuth.auth, { token: "123", n: [1, 2] });
      plain.socket.disconnect();
      withAuth.socket.disconnect();
    });

    it("gets every message back with the same arguments, bytes included", async () => {
      const { socket } = await connected(transports);
      const cases = [
        [1, "2", { 3: [true] }],
        ["\u00e9t\u00e9 \u{1f3f0}", null, 0.5, -7],
        [bytes([1, 2, 3]), { nested: { deep: bytes([4, 5, 6]) }, list: [bytes([]), "x"] }],
        [bytes(new Uint8Array(65536).map((_, i) => i & 0xff))],
      ];
      for (const args of cases) {
        const back = once(socket, "message-back");
        socket.emit("message", ...args);
        assert.deepEqual(await back, args);
      }
      socket.disconnect();
    });

    it("has message-with-ack acknowledged with its own arguments", async () => {
      const { socket } = await connected(transports);
      const args = ["a", { b: 2 }, bytes([9, 8, 7])];
      const acked = await new Promise((resolve) => socket.timeout(3000).emit("message-with-ack", ...args, (...r) => resolve(r)));
      assert.equal(acked[0], null); // no timeout
      assert.deepEqual(acked.slice(1), args);
      assert.equal(await socket.timeout(3000).emitWithAck("message-with-ack", 42), 42);
      socket.disconnect();
    });

    it("joins /custom alongside / on one connection", async () => {
      const main = await connected(transports);
      const custom = main.socket.io.socket("/custom", { auth: { where: "custom" } });
      const [auth] = await once(custom, "auth");
      assert.deepEqual(auth, { where: "custom" });
      const backCustom = once(custom, "message-back");
      const backMain = once(main.socket, "message-back");
      custom.emit("message", "to custom");
      main.socket.emit("message", "to main");
      assert.deepEqual(await backCustom, ["to custom"]);
      assert.deepEqual(await backMain, ["to main"]);
      custom.disconnect();
      main.socket.disconnect();
    });

    it("is refused a namespace the server does not serve", async () => {
      const socket = client(transports, { nsp: "/random" });
      const [error] = await once(socket, "connect_error");
      assert.equal(error.message, "Invalid namespace");
      socket.close();
    });

    it("is disconnected when it stops answering pings", async () => {
      const { socket } = await connected(transports);
      const engine = socket.io.engine;
      const send = engine._sendPacket.bind(engine);
      engine._sendPacket = (type, ...rest) => (type === "pong" ? undefined : send(type, ...rest));
      // The client itself gives up after interval + timeout too; either side may notice first.
      assert.match(await disconnected(socket), /ping timeout|transport close|transport error/);
      assert.ok(await server.waitLog((line) => line.event === "eio-ping-timeout"));
    });

    it("is disconnected when it sends a packet over the payload limit", async () => {
      const { socket } = await connected(transports);
      const earlier = server.log.length;
      const gone = disconnected(socket);
      socket.emit("message", "x".repeat(1_100_000));
      assert.match(await gone, /transport close|transport error/);
      assert.ok(await server.waitLog((line, i) => i >= earlier && /too-large/.test(line.event)));
    });
  });
}

describe("socket.io-client upgrade", { timeout: 8000 }, () => {
  it("moves from polling to websocket and loses nothing sent around the switch", async () => {
    const socket = client(TRANSPORTS.upgrade);
    const engine = socket.io.engine;
    assert.equal(engine.transport.name, "polling");
    const received = [];
    socket.on("message-back", (n) => received.push(n));
    const upgraded = once(engine, "upgrade");
    // Sending starts at once, before the connection opens, and runs on through the switch.
    let n = 0;
    const pump = setInterval(() => socket.emit("message", n++), 2);
    await upgraded;
    assert.equal(engine.transport.name, "websocket");
    await new Promise((r) => setTimeout(r, 50));
    clearInterval(pump);
    const last = new Promise((resolve) => socket.on("message-back", (x) => x === "last" && resolve()));
    socket.emit("message", "last");
    await last;
    const numbers = received.filter((x) => typeof x === "number");
    assert.deepEqual(numbers, [...Array(n).keys()]);
    socket.disconnect();
  });
});

for (const [name, transports] of Object.entries(TRANSPORTS)) {
  describe(`engine.io-client over ${name}`, { timeout: 8000 }, () => {
    it("gets text and bytes echoed", async () => {
      const socket = new EngineSocket(server.url, { path: "/engine.io/", transports });
      await once(socket, "open");
      if (name === "upgrade") await once(socket, "upgrade");
      socket.send("hello");
      assert.equal((await once(socket, "message"))[0], "hello");
      socket.send(Uint8Array.from([1, 2, 3, 4]));
      assert.deepEqual(bytes((await once(socket, "message"))[0]), bytes([1, 2, 3, 4]));
      assert.equal(socket.transport.name, name === "polling" ? "polling" : "websocket");
      const closed = once(socket, "close");
      socket.close();
      await closed;
    });
  });
}
