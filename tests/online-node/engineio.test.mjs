// Engine.IO v4 spoken by hand over HTTP long-polling and WebSocket.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import WebSocket from "ws";
import { rawSocket, sleep, startServer } from "./server.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(async () => {
  assert.equal(await server.stop(), 0);
});

const PING_INTERVAL = 300;
const PING_TIMEOUT = 200;
const poll = (sid, init, path = "engine.io") =>
  fetch(`${server.url}/${path}/?EIO=4&transport=polling${sid ? `&sid=${sid}` : ""}`, init);
const post = (sid, body) => poll(sid, { method: "post", body });

// Polls until something other than pings comes, answering the pings on the way, so a
// slow machine does not turn a message test into a heartbeat test.
async function pollData(sid) {
  for (;;) {
    const packets = (await (await poll(sid)).text()).split("\x1e");
    const rest = packets.filter((p) => p !== "2");
    if (rest.length < packets.length) await post(sid, "3");
    if (rest.length) return rest.join("\x1e");
  }
}

async function openPolling(path = "engine.io") {
  const response = await poll(null, undefined, path);
  assert.equal(response.status, 200);
  const text = await response.text();
  assert.equal(text[0], "0");
  return JSON.parse(text.slice(1));
}

describe("handshake", { timeout: 5000 }, () => {
  it("opens a polling session with the configured heartbeat and payload limit", async () => {
    const open = await openPolling();
    assert.deepEqual(Object.keys(open).sort(), ["maxPayload", "pingInterval", "pingTimeout", "sid", "upgrades"]);
    assert.match(open.sid, /^[A-Za-z0-9_-]{20}$/);
    assert.deepEqual(open.upgrades, ["websocket"]);
    assert.equal(open.pingInterval, PING_INTERVAL);
    assert.equal(open.pingTimeout, PING_TIMEOUT);
    assert.equal(open.maxPayload, 1000000);
  });

  it("opens a WebSocket session with nothing to upgrade to", async () => {
    const socket = await rawSocket(WebSocket, `${server.wsUrl}/engine.io/?EIO=4&transport=websocket`);
    const frame = await socket.next();
    assert.equal(frame[0], "0");
    assert.deepEqual(JSON.parse(frame.slice(1)).upgrades, []);
    socket.ws.close();
  });

  it("refuses a bad version, transport, method or session id with HTTP 400", async () => {
    const cases = [
      ["/engine.io/?transport=polling", "get", 5],
      ["/engine.io/?EIO=abc&transport=polling", "get", 5],
      ["/engine.io/?EIO=3&transport=polling", "get", 5],
      ["/engine.io/?EIO=4", "get", 0],
      ["/engine.io/?EIO=4&transport=abc", "get", 0],
      ["/engine.io/?EIO=4&transport=polling", "post", 2],
      ["/engine.io/?EIO=4&transport=polling", "put", 2],
      ["/engine.io/?EIO=4&transport=polling&sid=nope", "get", 1],
      ["/engine.io/?EIO=4&transport=websocket", "get", 3],
    ];
    for (const [target, method, code] of cases) {
      const response = await fetch(server.url + target, { method });
      assert.equal(response.status, 400, target);
      assert.equal((await response.json()).code, code, target);
    }
    assert.equal((await fetch(`${server.url}/elsewhere/?EIO=4&transport=polling`)).status, 404);
  });

  it("refuses WebSockets with a bad version or transport", async () => {
    for (const query of ["transport=websocket", "EIO=abc&transport=websocket", "EIO=4", "EIO=4&transport=abc"]) {
      const socket = await rawSocket(WebSocket, `${server.wsUrl}/engine.io/?${query}`, { waitOpen: false });
      await socket.closed;
    }
  });
});

describe("messages", { timeout: 5000 }, () => {
  it("echoes text and binary packets over polling, several to a payload", async () => {
    const { sid } = await openPolling();
    const push = await post(sid, "4test1\x1e4test2\x1ebAQIDBA==");
    assert.equal(push.status, 200);
    assert.equal(await push.text(), "ok");
    assert.equal(await pollData(sid), "4test1\x1e4test2\x1ebAQIDBA==");
  });

  it("echoes text and binary frames over WebSocket", async () => {
    const socket = await rawSocket(WebSocket, `${server.wsUrl}/engine.io/?EIO=4&transport=websocket`);
    await socket.next();
    socket.send("4hello");
    assert.equal(await socket.nextData(), "4hello");
    socket.send(Uint8Array.from([1, 2, 3, 4]));
    assert.deepEqual(await socket.nextData(), Buffer.from([1, 2, 3, 4]));
    socket.ws.close();
  });

  it("closes a polling session on a malformed payload", async () => {
    for (const body of ["abc", "4ok\x1e", "bAQI*", "9"]) {
      const { sid } = await openPolling();
      assert.equal((await post(sid, body)).status, 400, body);
      assert.equal((await poll(sid)).status, 400, body);
    }
  });

  it("closes a WebSocket session on a malformed frame", async () => {
    for (const frame of ["abc", "", "0"]) {
      const socket = await rawSocket(WebSocket, `${server.wsUrl}/engine.io/?EIO=4&transport=websocket`);
      await socket.next();
      socket.send(frame);
      await socket.closed;
    }
  });

  it("closes the session when a second GET overlaps the first", async () => {
    const { sid } = await openPolling();
    const [first, second] = await Promise.all([poll(sid), sleep(20).then(() => poll(sid))]);
    assert.equal(first.status, 200);
    assert.equal(await first.text(), "1");
    assert.equal(second.status, 400);
    assert.equal((await poll(sid)).status, 400);
  });

  it("refuses an HTTP body over the payload limit", async () => {
    const big = await openPolling();
    assert.equal((await post(big.sid, "4" + "x".repeat(1000000))).status, 413);
    // Exactly the limit is fine.
    const { sid } = await openPolling();
    assert.equal((await post(sid, "4" + "x".repeat(999999))).status, 200);
    assert.equal((await pollData(sid)).length, 1000000);
  });

  it("closes a WebSocket that sends a frame over the payload limit", async () => {
    const socket = await rawSocket(WebSocket, `${server.wsUrl}/engine.io/?EIO=4&transport=websocket`);
    await socket.next();
    socket.send("4" + "x".repeat(1000000));
    assert.equal(await socket.closed, 1009);
  });
});

describe("heartbeat", { timeout: 5000 }, () => {
  it("pings polling clients that answer", async () => {
    const { sid } = await openPolling();
    for (let i = 0; i < 3; i++) {
      assert.equal(await (await poll(sid)).text(), "2");
      assert.equal((await post(sid, "3")).status, 200);
    }
  });

  it("ends a polling session whose client does not answer", async () => {
    const { sid } = await openPolling();
    await sleep(PING_INTERVAL + PING_TIMEOUT + 50);
    assert.equal((await poll(sid)).status, 400);
    assert.ok(await server.waitLog((line) => line.event === "eio-ping-timeout" && line.detail === sid));
  });

  it("pings WebSocket clients and closes one that does not answer", async () => {
    const socket = await rawSocket(WebSocket, `${server.wsUrl}/engine.io/?EIO=4&transport=websocket`);
    await socket.next();
    for (let i = 0; i < 3; i++) {
      assert.equal(await socket.next(), "2");
      socket.send("3");
    }
    assert.equal(await socket.next(), "2");
    await socket.closed;
  });
});

describe("close", { timeout: 5000 }, () => {
  it("lets a parked GET go with a noop when the client closes over polling", async () => {
    const { sid } = await openPolling();
    const [pull] = await Promise.all([poll(sid), sleep(20).then(() => post(sid, "1"))]);
    assert.equal(await pull.text(), "6");
    assert.equal((await poll(sid)).status, 400);
  });

  it("closes a WebSocket whose client sends close", async () => {
    const socket = await rawSocket(WebSocket, `${server.wsUrl}/engine.io/?EIO=4&transport=websocket`);
    await socket.next();
    socket.send("1");
    await socket.closed;
  });
});

describe("upgrade", { timeout: 5000 }, () => {
  it("moves a polling session to WebSocket after the probe", async () => {
    const { sid } = await openPolling();
    const socket = await rawSocket(WebSocket, `${server.wsUrl}/engine.io/?EIO=4&transport=websocket&sid=${sid}`);
    socket.send("2probe");
    assert.equal(await socket.next(), "3probe");
    // The paused poll is let go with a noop.
    assert.equal(await (await poll(sid)).text(), "6");
    socket.send("5");
    socket.send("4hello");
    assert.equal(await socket.nextData(), "4hello");
    // The session is on the WebSocket now: polling with its id is refused.
    assert.equal((await poll(sid)).status, 400);
    socket.ws.close();
  });

  it("delivers over the WebSocket what was sent while the upgrade went on", async () => {
    const { sid } = await openPolling();
    const socket = await rawSocket(WebSocket, `${server.wsUrl}/engine.io/?EIO=4&transport=websocket&sid=${sid}`);
    const parked = poll(sid);
    await sleep(20);
    socket.send("2probe");
    assert.equal(await socket.next(), "3probe");
    assert.equal(await (await parked).text(), "6");
    assert.equal((await post(sid, "4during")).status, 200);
    socket.send("5");
    assert.equal(await socket.nextData(), "4during");
    socket.ws.close();
  });

  it("refuses a second WebSocket for a session", async () => {
    const { sid } = await openPolling();
    const socket = await rawSocket(WebSocket, `${server.wsUrl}/engine.io/?EIO=4&transport=websocket&sid=${sid}`);
    socket.send("2probe");
    await socket.next();
    socket.send("5");
    const second = await rawSocket(WebSocket, `${server.wsUrl}/engine.io/?EIO=4&transport=websocket&sid=${sid}`, {
      waitOpen: false,
    });
    await second.closed;
    socket.send("4still here");
    assert.equal(await socket.nextData(), "4still here");
    socket.ws.close();
  });

  it("keeps polling when the probe goes wrong", async () => {
    const { sid } = await openPolling();
    const socket = await rawSocket(WebSocket, `${server.wsUrl}/engine.io/?EIO=4&transport=websocket&sid=${sid}`);
    socket.send("4not a probe");
    await socket.closed;
    assert.equal((await post(sid, "4still polling")).status, 200);
    assert.equal(await pollData(sid), "4still polling");
  });
});
