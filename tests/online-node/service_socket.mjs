// The service socket end to end: tidewold-server on a free loopback port with its own data
// folder, users signed in over HTTP, and the reference socket.io-client carrying their
// session cookie over polling, WebSocket and polling-then-upgrade. Exits 77 (skipped) when
// the npm packages are not installed: ./test installs them.
import assert from "node:assert/strict";
import { createHmac } from "node:crypto";
import { existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
if (!existsSync(join(here, "node_modules", "socket.io-client", "package.json"))) {
  console.log(`socket.io-client is not installed in ${here}: run ./test, or npm ci there`);
  process.exit(77);
}
const { io } = await import("socket.io-client");
const { after, before, describe, test } = await import("node:test");
const { postForm, sleep, startService: startServiceWith } = await import("./server.mjs");

const SECRET = "test-room-secret-0123456789";
const ROOMS = "rooms.test";
const TRANSPORTS = [["polling"], ["websocket"], ["polling", "websocket"]];

async function startService(extra = {}) {
  const service = await startServiceWith({
    // Every account of the test comes from loopback.
    account_creations: 1000,
    // Results name the address players use; the rooms listen on loopback.
    rooms_public_address: ROOMS,
    room_secret: SECRET,
    join_token_seconds: 60,
    ...extra,
  });
  const log = service.events;
  return {
    url: service.url,
    log,
    async waitLog(test, ms = 3000) {
      for (const end = Date.now() + ms; Date.now() < end; await sleep(20)) if (log.some(test)) return true;
      return false;
    },
    stop: service.stop,
  };
}

const post = (server, cookie, path, fields = {}) => postForm(server.url, path, fields, cookie);

// A local account through terms and username: its cookie and id.
async function account(server, name, { ready = true } = {}) {
  const res = await post(server, "", "/auth-local", { username: name, password: "long-enough-pw", create: "1" });
  assert.equal(res.status, 201);
  const cookie = res.setCookie.split(";")[0];
  if (ready) {
    assert.equal((await post(server, cookie, "/user/terms-agree", { agree: "agree" })).status, 200);
    assert.equal((await post(server, cookie, "/user/username-set", { username: name })).json.success, true);
  }
  return { name, cookie, id: res.json.user.id };
}

const KINDS = ["connect", "connect_error", "disconnect", "mm", "mm-meta", "online-count", "request-count", "inv-m", "not", "dc"];

// The game's service socket: root namespace, "gc" = "twd", the session cookie.
function open(server, user, transports = ["polling", "websocket"], query = { gc: "twd" }) {
  const socket = io(server.url, {
    transports,
    query,
    extraHeaders: user ? { cookie: user.cookie } : {},
    forceNew: true,
    reconnection: false,
    timeout: 5000,
  });
  const queues = Object.fromEntries(KINDS.map((k) => [k, []]));
  const waiting = Object.fromEntries(KINDS.map((k) => [k, []]));
  for (const kind of KINDS) {
    socket.on(kind, (...args) => {
      const value = args.length <= 1 ? args[0] : args;
      if (waiting[kind].length) waiting[kind].shift()(value);
      else queues[kind].push(value);
    });
  }
  // The next event of a kind, buffering those that came before anyone asked.
  const next = (kind) =>
    queues[kind].length ? Promise.resolve(queues[kind].shift()) : new Promise((r) => waiting[kind].push(r));
  // True when no event of the kind comes within the time (none is taken).
  const quiet = async (kind, ms) => {
    await sleep(ms);
    return queues[kind].length === 0;
  };
  return { socket, next, quiet, user };
}

async function connected(server, user, transports) {
  const client = open(server, user, transports);
  await client.next("connect");
  return client;
}


// A result is address:match:token, the token signed for this user and match.
function checkResult(result, user, { custom = false } = {}) {
  const fields = result.split(":");
  assert.equal(fields.length, 3, result);
  const [address, field, token] = fields;
  assert.equal(address, ROOMS);
  assert.match(field, custom ? /^c[1-9][0-9]*$/ : /^[1-9][0-9]*$/);
  const match = Number(custom ? field.slice(1) : field);
  const [payload, mac] = token.split(".");
  assert.equal(createHmac("sha256", SECRET).update(Buffer.from(payload, "base64url")).digest("base64url"), mac);
  const [userId, matchId, expires, nonce] = Buffer.from(payload, "base64url").toString().split(".");
  assert.equal(Number(userId), user.id);
  assert.equal(Number(matchId), match);
  const now = Date.now() / 1000;
  assert.ok(Number(expires) > now && Number(expires) <= now + 61, expires);
  assert.ok(nonce.length > 0);
  return { match, token };
}

async function search(client, kind) {
  client.socket.emit("mm", "twd", kind);
  assert.equal(await client.next("mm"), "ok");
}

describe("the service socket", { timeout: 60000 }, () => {
  let server;
  let n = 0;
  const fresh = (prefix) => account(server, `${prefix}-${++n}`);
  before(async () => {
    server = await startService({ mm_quick_players: 2, mm_fill_seconds: 3600 });
  });
  after(async () => {
    assert.equal(await server.stop(), 0);
  });

  test("refuses a handshake without a session, with a wrong game code or for an unfinished account", { timeout: 15000 }, async () => {
    const unready = await account(server, "unready", { ready: false });
    const cases = [
      [null, { gc: "twd" }, "Not signed in."],
      [{ cookie: "tidewold_session=" + "0".repeat(64) }, { gc: "twd" }, "Not signed in."],
      [await fresh("wronggame"), { gc: "other" }, "Unknown game."],
      [await fresh("nogame"), {}, "Unknown game."],
      [unready, { gc: "twd" }, "Account not ready."],
    ];
    for (const transports of [["polling"], ["websocket"]]) {
      for (const [user, query, message] of cases) {
        const client = open(server, user, transports, query);
        const error = await client.next("connect_error");
        assert.equal(error.message, message, `${transports} ${JSON.stringify(query)}`);
        client.socket.close();
      }
    }
    assert.ok(await server.waitLog((l) => l.event === "svc-refused" && l.detail.startsWith("Unknown game.")));
    assert.ok(server.log.every((l) => !JSON.stringify(l).includes("tidewold_session")));
  });

  test("two users in quick get one match, each with their own token, over each transport", { timeout: 15000 }, async () => {
    for (const [ta, tb] of [[TRANSPORTS[0], TRANSPORTS[1]], [TRANSPORTS[2], TRANSPORTS[0]]]) {
      const a = await connected(server, await fresh("quick"), ta);
      const b = await connected(server, await fresh("quick"), tb);
      await search(a, "quick");
      // Alone in the queue: the wait is reported in seconds.
      assert.match(await a.next("mm-meta"), /^[0-9]+$/);
      await search(b, "quick");
      const ra = checkResult(await a.next("mm"), a.user);
      const rb = checkResult(await b.next("mm"), b.user);
      assert.equal(ra.match, rb.match);
      assert.notEqual(ra.token, rb.token);
      a.socket.close();
      b.socket.close();
    }
  });

  test("a custom search opens a room with the searcher as host at once", { timeout: 15000 }, async () => {
    const host = await connected(server, await fresh("host"), ["websocket"]);
    await search(host, "custom");
    checkResult(await host.next("mm"), host.user, { custom: true });
    host.socket.close();
  });

  test("one search per user: another connection gets dup; a cancelled search is not matched", { timeout: 15000 }, async () => {
    const user = await fresh("twice");
    const first = await connected(server, user, ["websocket"]);
    const second = await connected(server, user, ["polling"]);
    await search(first, "quick");
    second.socket.emit("mm", "twd", "ranked");
    assert.equal(await second.next("mm"), "dup");
    first.socket.emit("mm-cancel");
    await sleep(100);
    const other = await connected(server, await fresh("other"), ["websocket"]);
    await search(other, "quick");
    assert.ok(await other.quiet("mm", 1500));
    // The cancelled user searches again, from the other connection: now they meet.
    await search(second, "quick");
    const r1 = checkResult(await second.next("mm"), user);
    const r2 = checkResult(await other.next("mm"), other.user);
    assert.equal(r1.match, r2.match);
    assert.ok(await first.quiet("mm", 300));
    for (const c of [first, second, other]) c.socket.close();
  });

  test("a searcher who disconnects leaves the queue", { timeout: 15000 }, async () => {
    const gone = await connected(server, await fresh("gone"), ["polling"]);
    await search(gone, "quick");
    gone.socket.close();
    await sleep(200);
    const stays = await connected(server, await fresh("stays"), ["websocket"]);
    await search(stays, "quick");
    assert.ok(await stays.quiet("mm", 1200));
    stays.socket.close();
  });

  test("friend requests notify, counters answer, and friends online show", { timeout: 15000 }, async () => {
    const a = await fresh("alpha");
    const b = await fresh("bravo");
    const ca = await connected(server, a, ["websocket"]);
    const cb = await connected(server, b, ["polling"]);
    cb.socket.emit("request-count");
    assert.equal(await cb.next("request-count"), "0");

    const asked = await post(server, a.cookie, "/user/friend-request", { user_id: String(b.id) });
    assert.equal(asked.json.success, true);
    assert.deepEqual(await cb.next("not"), ["friend-request", a.name, a.id]);
    cb.socket.emit("request-count");
    assert.equal(await cb.next("request-count"), "1");
    ca.socket.emit("online-count");
    assert.equal(await ca.next("online-count"), "0");  // asked, not friends yet

    const answered = await post(server, b.cookie, "/user/friend-request-response", {
      id: String(asked.json.user.friend_id),
      action: "accept",
    });
    assert.equal(answered.json.success, true);
    assert.deepEqual(await ca.next("not"), ["friend-accepted", b.name, b.id]);
    ca.socket.emit("online-count");
    assert.equal(await ca.next("online-count"), "1");
    const list = await post(server, a.cookie, "/user/friend-list");
    assert.deepEqual(list.json.friends.map((f) => [f.username, f.online]), [[b.name, true]]);

    // Asking back someone who asked accepts their request: they hear of it as an acceptance.
    const c = await fresh("charlie");
    const cc = await connected(server, c, ["polling", "websocket"]);
    assert.equal((await post(server, c.cookie, "/user/friend-request", { user_id: String(a.id) })).json.success, true);
    assert.deepEqual(await ca.next("not"), ["friend-request", c.name, c.id]);
    const back = await post(server, a.cookie, "/user/friend-request", { user_id: String(c.id) });
    assert.equal(back.json.user.friends, "yes");
    assert.deepEqual(await cc.next("not"), ["friend-accepted", a.name, a.id]);
    ca.socket.emit("online-count");
    assert.equal(await ca.next("online-count"), "2");
    cc.socket.close();

    cb.socket.close();
    await sleep(200);
    ca.socket.emit("online-count");
    assert.equal(await ca.next("online-count"), "0");
    ca.socket.close();
  });

  test("logging out sends dc and ends the socket", { timeout: 15000 }, async () => {
    const user = await fresh("leaver");
    const client = await connected(server, user, ["polling", "websocket"]);
    const out = await post(server, user.cookie, "/user/logout");
    assert.equal(out.json.success, true);
    assert.equal(await client.next("dc"), "signed-out");
    assert.equal((await client.next("disconnect"))[0], "io server disconnect");
    // The ended session opens no new socket.
    const again = open(server, user, ["websocket"]);
    assert.equal((await again.next("connect_error")).message, "Not signed in.");
    again.socket.close();
  });

  test("events with wrong argument types are dropped, logged and counted", { timeout: 15000 }, async () => {
    const client = await connected(server, await fresh("garbled"), ["websocket"]);
    const bad = [
      ["mm"],
      ["mm", "twd"],
      ["mm", 7, "quick"],
      ["mm", "twd", ["quick"]],
      ["mm", "twd", "quick", "extra"],
      ["mm-cancel", 1],
      ["online-count", "now"],
      ["request-count", {}],
      ["mq"],
      ["mq", "12"],
      ["mq", 1.5],
      ["mq", -3],
    ];
    for (const [event, ...args] of bad) client.socket.emit(event, ...args);
    client.socket.emit("mm", "twd", "nonsense");
    assert.equal(await client.next("mm"), "unavailable");
    client.socket.emit("mq", 12);
    client.socket.emit("online-count");
    assert.equal(await client.next("online-count"), "0");
    assert.ok(await client.quiet("mm", 300));
    assert.ok(await server.waitLog((l) => l.event === "svc-dropped" && /\(12 from this connection\)/.test(l.detail)));
    assert.ok(!server.log.some((l) => l.event === "svc-dropped" && l.detail.startsWith("mq") && /\(13 from/.test(l.detail)));
    client.socket.close();
  });
});

describe("matchmaking four players", { timeout: 60000 }, () => {
  let server;
  before(async () => {
    server = await startService({ mm_quick_players: 4, mm_ranked_players: 2, mm_fill_seconds: 5 });
  });
  after(async () => {
    assert.equal(await server.stop(), 0);
  });

  test("four users in quick share one match, each with their own token", { timeout: 15000 }, async () => {
    const clients = [];
    for (let i = 0; i < 4; ++i) clients.push(await connected(server, await account(server, `four-${i}`), TRANSPORTS[i % 3]));
    for (const client of clients.slice(0, 3)) await search(client, "quick");
    assert.ok(await clients[0].quiet("mm", 500));
    await search(clients[3], "quick");
    const results = await Promise.all(clients.map(async (c) => checkResult(await c.next("mm"), c.user)));
    assert.equal(new Set(results.map((r) => r.match)).size, 1);
    assert.equal(new Set(results.map((r) => r.token)).size, 4);
    for (const c of clients) c.socket.close();
  });

  test("a smaller group starts once the first has waited long enough", { timeout: 15000 }, async () => {
    const a = await connected(server, await account(server, "fill-a"), ["websocket"]);
    const b = await connected(server, await account(server, "fill-b"), ["polling"]);
    await search(a, "quick");
    await search(b, "quick");
    const ra = checkResult(await a.next("mm"), a.user);
    const rb = checkResult(await b.next("mm"), b.user);
    assert.equal(ra.match, rb.match);
    a.socket.close();
    b.socket.close();
  });

  test("two ranked users of equal rating are paired", { timeout: 15000 }, async () => {
    const a = await connected(server, await account(server, "rank-a"), ["websocket"]);
    const b = await connected(server, await account(server, "rank-b"), ["polling", "websocket"]);
    await search(a, "ranked");
    await search(b, "ranked");
    assert.equal(checkResult(await a.next("mm"), a.user).match, checkResult(await b.next("mm"), b.user).match);
    a.socket.close();
    b.socket.close();
  });
});
