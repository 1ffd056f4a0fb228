// The whole way into a match: two users sign in with local accounts, search "quick" on the
// service socket, join the room its result names with their join tokens, play it to the
// end, and find the result in their accounts. Exits 77 (skipped) without the npm packages.
import assert from "node:assert/strict";
import { once } from "node:events";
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
const { postForm, startService } = await import("./server.mjs");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let server;
before(async () => {
  const service = await startService({ mm_quick_players: 2, room_tick_rate: 1000 });
  server = { url: service.url, rooms: service.rooms, log: service.lines, stop: service.stop };
});
after(async () => {
  assert.equal(await server.stop(), 0);
});

const post = (cookie, path, fields = {}) => postForm(server.url, path, fields, cookie);

async function account(name) {
  const res = await post("", "/auth-local", { username: name, password: "long-enough-pw", create: "1" });
  assert.equal(res.status, 201);
  const cookie = res.setCookie.split(";")[0];
  assert.equal((await post(cookie, "/user/terms-agree", { agree: "agree" })).status, 200);
  assert.equal((await post(cookie, "/user/username-set", { username: name })).json.success, true);
  return { name, cookie, id: res.json.user.id };
}

// The service socket as the game opens it, with the first "mm" result that is not "ok".
async function searchQuick(user, transports) {
  const socket = io(server.url, {
    transports,
    query: { gc: "twd" },
    extraHeaders: { cookie: user.cookie },
    forceNew: true,
    reconnection: false,
  });
  const results = [];
  socket.on("mm", (r) => results.push(r));
  await once(socket, "connect");
  socket.emit("mm", "twd", "quick");
  return { socket, results };
}

// Joins the room and plays; `orders` runs every half second once the match has begun.
function play(user, result, transports, orders) {
  const [, match, token] = result.split(":");
  const room = io(`${server.rooms}/${match}`, {
    transports,
    query: { gc: "twd", token },
    forceNew: true,
    reconnection: false,
  });
  const seen = { user, room, match: Number(match), go: null, doc: null, rejected: null };
  seen.done = new Promise((resolve) => {
    room.on("connect", () => room.emit("map"));
    room.on("disconnect", () => {
      clearInterval(seen.timer);
      resolve(seen);
    });
    room.on("map", (text) => {
      seen.doc = JSON.parse(text);
      seen.me = seen.doc.obj_players.find((p) => p.online_id === user.id);
      room.emit("rdy");
    });
    room.on("begin", () => (seen.timer = setInterval(() => orders(seen), 500)));
    room.on("m", (event, a, b) => {
      if (event === "cs" && seen.doc) {
        const [castle, knight] = a.split(":").map(Number);
        const from = seen.doc.obj_castles.find((c) => c.id === castle);
        seen.doc.obj_knights.push({ id: knight, player_id: from ? from.player_id : -1 });
      }
      if (event === "kt" && seen.doc) seen.doc.obj_knights = seen.doc.obj_knights.filter((k) => k.id !== Number(a));
      if (event === "co" && seen.doc) seen.doc.obj_castles.find((c) => c.id === Number(a)).player_id = Number(b);
    });
    room.on("go", (...args) => {
      seen.go = args;
      clearInterval(seen.timer);
      resolve(seen);
    });
    room.on("r", (reason) => {
      seen.rejected = reason;
      resolve(seen);
    });
  });
  return seen;
}

describe("from sign-in to the end of a match", { timeout: 120000 }, () => {
  test("two users matched on quick play their room to the end; the experience is stored", async () => {
    const [ann, bob] = [await account("ann-e2e"), await account("bob-e2e")];
    const sa = await searchQuick(ann, ["websocket"]);
    const sb = await searchQuick(bob, ["polling"]);
    for (const end = Date.now() + 10000; Date.now() < end; await sleep(20))
      if ([sa, sb].every((s) => s.results.some((r) => r.includes(":")))) break;
    const [ra, rb] = [sa, sb].map((s) => s.results.find((r) => r.includes(":")));
    assert.ok(ra && rb, JSON.stringify([sa.results, sb.results]));
    assert.equal(ra.split(":")[1], rb.split(":")[1]);

    // Ann sends every knight she has at bob's castles; bob does nothing.
    const a = play(ann, ra, ["websocket"], (seen) => {
      const target = seen.doc.obj_castles.find((c) => c.player_id !== seen.me.id);
      if (!target) return;
      for (const k of seen.doc.obj_knights)
        if (k.player_id === seen.me.id) seen.room.emit("km", k.id, `${target.x}:${target.y}`);
    });
    const b = play(bob, rb, ["polling", "websocket"], () => {});
    // Should the attack not have ended it within the time, bob gives up from the menus: the
    // service tells the room, bob's seat is lost and ann's team wins all the same.
    let quitted = false;
    const quit = setTimeout(() => {
      quitted = true;
      sb.socket.emit("mq", b.match);
    }, 15000);
    const [ga, gb] = await Promise.all([a.done, b.done]);
    clearTimeout(quit);
    assert.equal(ga.rejected, null);
    assert.equal(gb.rejected, null);
    assert.ok(ga.go, "ann heard the end");
    assert.equal(ga.go[0], ga.me.team_id);
    assert.deepEqual(ga.go.slice(1), [100, 0, "unranked-0"]);
    // One who quits has left the room and hears nothing more of it.
    if (!quitted) assert.deepEqual(gb.go, [ga.me.team_id, 50, 0, "unranked-0"]);
    for (const [user, xp] of [
      [ann, 100],
      [bob, 50],
    ]) {
      const got = await post(user.cookie, "/user/get", { id: String(user.id) });
      assert.equal(got.json.user.xp, xp);
      assert.equal(got.json.user.elo, 1000);
    }
    for (const s of [sa, sb]) s.socket.close();
    for (const s of [a, b]) s.room.close();
  });
});
