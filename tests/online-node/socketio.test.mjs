// Socket.IO v5 packets spoken by hand over a WebSocket.
import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import WebSocket from "ws";
import { rawSocket, startServer } from "./server.mjs";

let server;
before(async () => {
  server = await startServer();
});
after(async () => {
  assert.equal(await server.stop(), 0);
});

async function engine() {
  const socket = await rawSocket(WebSocket, `${server.wsUrl}/socket.io/?EIO=4&transport=websocket`);
  assert.equal((await socket.next())[0], "0");
  return socket;
}

// Joins "/" and reads the greeting.
async function joined() {
  const socket = await engine();
  socket.send("40");
  assert.match(await socket.nextData(), /^40\{"sid":"[A-Za-z0-9_-]{20}"\}$/);
  assert.equal(await socket.nextData(), '42["auth",{}]');
  return socket;
}

describe("connect", { timeout: 5000 }, () => {
  it("answers with a socket id and greets with the auth payload, on each namespace", async () => {
    const cases = [
      ["40", "40", '42["auth",{}]'],
      ['40{"token":"123"}', "40", '42["auth",{"token":"123"}]'],
      ["40/custom,", "40/custom,", '42/custom,["auth",{}]'],
      ['40/custom,{"token":"abc"}', "40/custom,", '42/custom,["auth",{"token":"abc"}]'],
    ];
    for (const [connect, prefix, auth] of cases) {
      const socket = await engine();
      socket.send(connect);
      const reply = await socket.nextData();
      assert.ok(reply.startsWith(prefix), reply);
      assert.deepEqual(Object.keys(JSON.parse(reply.slice(prefix.length))), ["sid"]);
      assert.equal(await socket.nextData(), auth);
      socket.ws.close();
    }
  });

  it("refuses an unknown namespace and keeps the connection", async () => {
    const socket = await engine();
    socket.send("40/random");
    assert.equal(await socket.nextData(), '44/random,{"message":"Invalid namespace"}');
    socket.send("40");
    assert.match(await socket.nextData(), /^40\{"sid"/);
    socket.ws.close();
  });

  it("closes a connection that joins no namespace in time", async () => {
    const socket = await engine();
    // Answering pings keeps the Engine.IO session alive; only the connect timeout ends it.
    const ended = socket.closed;
    for (let i = 0; i < 3; i++) {
      assert.equal(await socket.next(), "2");
      socket.send("3");
    }
    await ended;
    assert.ok(await server.waitLog((line) => line.event === "sio-connect-timeout"));
  });
});

describe("disconnect", { timeout: 5000 }, () => {
  it("leaves one namespace and keeps the others", async () => {
    const socket = await joined();
    socket.send("40/custom");
    assert.match(await socket.nextData(), /^40\/custom,/);
    assert.equal(await socket.nextData(), '42/custom,["auth",{}]');
    socket.send("41/custom");
    socket.send('42/custom,["message","to a namespace left"]');
    socket.send('42["message","message to main namespace"]');
    assert.equal(await socket.nextData(), '42["message-back","message to main namespace"]');
    socket.ws.close();
  });
});

describe("events", { timeout: 5000 }, () => {
  it("sends every message back, text and binary, with or without an ack", async () => {
    const socket = await joined();
    socket.send('42["message",1,"2",{"3":[true]}]');
    assert.equal(await socket.nextData(), '42["message-back",1,"2",{"3":[true]}]');

    socket.send('452-["message",{"_placeholder":true,"num":0},{"_placeholder":true,"num":1}]');
    socket.send(Uint8Array.from([1, 2, 3]));
    socket.send(Uint8Array.from([4, 5, 6]));
    assert.equal(
      await socket.nextData(),
      '452-["message-back",{"_placeholder":true,"num":0},{"_placeholder":true,"num":1}]',
    );
    assert.deepEqual(await socket.nextData(), Buffer.from([1, 2, 3]));
    assert.deepEqual(await socket.nextData(), Buffer.from([4, 5, 6]));

    socket.send('42456["message-with-ack",1,"2",{"3":[false]}]');
    assert.equal(await socket.nextData(), '43456[1,"2",{"3":[false]}]');

    socket.send('452-789["message-with-ack",{"_placeholder":true,"num":0},{"_placeholder":true,"num":1}]');
    socket.send(Uint8Array.from([1, 2, 3]));
    socket.send(Uint8Array.from([4, 5, 6]));
    assert.equal(await socket.nextData(), '462-789[{"_placeholder":true,"num":0},{"_placeholder":true,"num":1}]');
    assert.deepEqual(await socket.nextData(), Buffer.from([1, 2, 3]));
    assert.deepEqual(await socket.nextData(), Buffer.from([4, 5, 6]));
    socket.ws.close();
  });

  it("closes the connection on a malformed packet", async () => {
    const malformed = [
      ["4abc"],
      ["42{}"],
      ['42abc["message-with-ack",1]'],
      ['42["connect"]'],
      ['42["message"'],
      ['451-["message",{"_placeholder":true,"num":3}]', Uint8Array.from([1])],
      ['452-["message",{"_placeholder":true,"num":0}]', '42["text between attachments"]'],
      [Uint8Array.from([1, 2, 3])],
      ["44/custom,{}"],
    ];
    for (const frames of malformed) {
      const socket = await joined();
      for (const frame of frames) socket.send(frame);
      await socket.closed;
    }
    assert.ok(await server.waitLog((line) => line.event === "sio-parse-error"));
  });

  it("closes a connection that is malformed before it joins", async () => {
    const socket = await engine();
    socket.send("4abc");
    await socket.closed;
  });
});

describe("over polling", { timeout: 5000 }, () => {
  const poll = (sid, init) => fetch(`${server.url}/socket.io/?EIO=4&transport=polling&sid=${sid}`, init);
  const post = (sid, body) => poll(sid, { method: "post", body });
  // Answers pings on the way, so a slow machine does not end the session mid-test.
  const pollData = async (sid) => {
    for (;;) {
      const packets = (await (await poll(sid)).text()).split("\x1e");
      const rest = packets.filter((p) => p !== "2");
      if (rest.length < packets.length) await post(sid, "3");
      if (rest.length) return rest.join("\x1e");
    }
  };

  it("joins, echoes, and closes on a malformed packet", async () => {
    const open = await (await fetch(`${server.url}/socket.io/?EIO=4&transport=polling`)).text();
    const { sid } = JSON.parse(open.slice(1));
    assert.equal(await (await post(sid, "40")).text(), "ok");
    const [connect, auth] = (await pollData(sid)).split("\x1e");
    assert.match(connect, /^40\{"sid":"/);
    assert.equal(auth, '42["auth",{}]');
    await post(sid, '42["message","hi"]\x1e451-["message",{"_placeholder":true,"num":0}]\x1ebAQID');
    assert.equal(
      await pollData(sid),
      '42["message-back","hi"]\x1e451-["message-back",{"_placeholder":true,"num":0}]\x1ebAQID',
    );
    // Well-formed for Engine.IO, not for Socket.IO: the session is closed.
    assert.equal((await post(sid, "4abc")).status, 200);
    const last = await poll(sid);
    assert.ok(last.status === 400 || (await last.text()) === "1");
    assert.equal((await poll(sid)).status, 400);
  });
});
