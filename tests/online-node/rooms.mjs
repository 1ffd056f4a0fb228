// The room server with the reference Socket.IO client: players join with join tokens,
// play a whole match by sending orders, and every state event they get is checked against
// the room's own final state; the refusals leave no trace but a log line.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { after, before, describe, it } from "node:test";
import { fileURLToPath } from "node:url";

// ./test installs the npm packages; without them the test is skipped (77 for CTest).
let io;
try {
  ({ io } = await import("socket.io-client"));
} catch {
  console.log("socket.io-client is not installed: run ./test, or npm ci in tests/online-node");
  process.exit(77);
}

const here = dirname(fileURLToPath(import.meta.url));
const duel = readFileSync(join(here, "..", "fixtures", "rooms", "duel.map"), "utf8");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  assert.equal(await harness.stop(), 0);
});

async function startHarness(data = mkdtempSync(join(tmpdir(), "tidewold-rooms-")), { keep = false } = {}) {
  const child = spawn(
    process.env.TIDEWOLD_ROOM_HARNESS,
    ["--data", data, "--tick-rate", "600", "--countdown", "0.2", "--grace", "2", "--join", "5"],
    { stdio: ["pipe", "pipe", "pipe"] },
  );
  const log = [];
  createInterface({ input: child.stderr }).on("line", (line) => {
    if (process.env.TIDEWOLD_TEST_LOG) console.error(`rooms: ${line}`);
    try {
      log.push(JSON.parse(line));
    } catch {
      log.push({ event: "text", line });
    }
  });
  const answers = [];
  const waiting = [];
  createInterface({ input: child.stdout }).on("line", (line) => {
    const answer = JSON.parse(line);
    const i = waiting.findIndex((w) => w.event === answer.event);
    if (i >= 0) waiting.splice(i, 1)[0].resolve(answer);
    else answers.push(answer);
  });
  const next = (event) => {
    const i = answers.findIndex((a) => a.event === event);
    if (i >= 0) return Promise.resolve(answers.splice(i, 1)[0]);
    return new Promise((resolve) => waiting.push({ event, resolve }));
  };
  const { port } = await next("listening");
  const ask = async (cmd, event) => {
    child.stdin.write(JSON.stringify(cmd) + "\n");
    return next(event);
  };
  return {
    url: `http://127.0.0.1:${port}`,
    log,
    next,
    user: async (name) => (await ask({ cmd: "user", name }, "user")).id,
    get: async (id) => (await ask({ cmd: "get", id }, "got")).user,
    friends: async (a, b) => (await ask({ cmd: "friends", a, b }, "friends")).state,
    open: async (kind, users, document) => {
      const answer = await ask({ cmd: "open", kind, users, ...(document ? { document } : {}) }, "opened");
      assert.ok(answer.match > 0, answer.error);
      return answer.match;
    },
    token: async (user, match, extra = {}) => (await ask({ cmd: "token", user, match, ...extra }, "token")).token,
    async waitLog(test, ms = 3000) {
      for (const end = Date.now() + ms; Date.now() < end; await sleep(10)) if (log.some(test)) return true;
      return false;
    },
    data,
    async stop() {
      child.stdin.end();
      const [code] = await once(child, "exit");
      if (!keep) rmSync(data, { recursive: true, force: true });
      return code;
    },
    async kill() {
      child.kill("SIGKILL");
      await once(child, "exit");
    },
  };
}

function join_(match, token, transports, query = { gc: "twd" }, on = harness) {
  return io(`${on.url}/${match}`, {
    transports,
    query: token === undefined ? query : { ...query, token },
    forceNew: true,
    reconnection: false,
    timeout: 3000,
  });
}

// A player's picture of the match: the room's map, then every state event applied to it.
class Picture {
  constructor(doc) {
    this.knights = new Map(doc.obj_knights.map((k) => [k.id, { player: k.player_id, tile: `${k.x}:${k.y}`, health: k.health }]));
    this.castles = new Map(
      doc.obj_castles.map((c) => [c.id, { player: c.player_id, health: c.health, level: c.level, tile: `${c.x}:${c.y}` }]),
    );
    this.players = new Map(
      doc.obj_players.map((p) => [p.id, { ...p.resources, land_points: p.land_points ?? 0, ready: p.ready ?? false }]),
    );
    for (const k of this.knights.values()) Object.assign(k, { guarding: false, farming: false });
    this.land = new Set(doc.data_land);
    this.roads = new Set(doc.data_roads ?? []);
    this.villages = {};
    // The map carries only this player's own research.
    const [own, techs] = (doc.data_players_tech ?? [])[0]?.split(":") ?? [];
    this.own = own === undefined ? -1 : Number(own);
    this.tech = techs ? techs.split(",") : [];
    this.speed = 1;
    this.unknown = [];
  }
  apply(event, a, b) {
    const id = Number(a);
    const knight = this.knights.get(id);
    const castle = this.castles.get(id);
    const field = { "pr-w": "wood", "pr-s": "stone", "pr-c": "corn", "pr-l": "land", "pr-p": "land_points" }[event];
    if (field) {
      this.players.get(id)[field] = Number(b);
    } else if (event === "km") {
      knight.tile = b.split(",")[1];
    } else if (event === "kg") {
      knight.guarding = b === "true";
    } else if (event === "kfs" || event === "kfe") {
      knight.farming = event === "kfs";
    } else if (event === "rdy") {
      this.players.get(id).ready = true;
    } else if (event === "sp") {
      this.speed = Number(a);
    } else if (event === "pt") {
      this.tech.push(a);
    } else if (event === "gl") {
      if (b === "true") this.land.add(a);
      else this.land.delete(a);
    } else if (event === "gr") {
      this.roads.add(a);
    } else if (event === "gv") {
      this.villages[a] = Number(b);
    } else if (event === "kh") {
      knight.health = Number(b);
    } else if (event === "kt") {
      this.knights.delete(id);
    } else if (event === "cs") {
      const [cid, kid] = a.split(":").map(Number);
      const from = this.castles.get(cid);
      this.knights.set(kid, { player: from.player, tile: from.tile, health: 1, guarding: false, farming: false });
    } else if (event === "c") {
      const c = JSON.parse(a);
      this.castles.set(c.id, { player: c.player_id, health: c.health, level: 0, tile: `${c.x}:${c.y}` });
    } else if (event === "ch") {
      castle.health = Number(b);
    } else if (event === "co") {
      castle.player = Number(b);
    } else if (event === "cl") {
      castle.level = Number(b);
    } else if (!["kb", "kbe", "kc", "ckp", "cus", "cue", "time", "gf", "s", "e", "gle", "gln"].includes(event)) {
      this.unknown.push(event);
    }
  }
}

// Connects a player and follows the room to the end of the match.
function player(match, token, transports, { orders, on } = {}) {
  const socket = join_(match, token, transports, undefined, on);
  const seen = { socket, events: 0, go: null, rejected: null, picture: null };
  seen.done = new Promise((resolve) => {
    socket.on("connect", () => socket.emit("map"));
    socket.on("map", (text) => {
      seen.picture = new Picture(JSON.parse(text));
      socket.emit("rdy");
    });
    socket.on("m", (event, a, b) => {
      seen.events++;
      if (seen.picture) seen.picture.apply(event, a, b);
    });
    socket.on("begin", () => {
      seen.begun = true;
      if (orders) seen.timer = setInterval(() => orders(seen), 50);
    });
    socket.on("go", (...args) => {
      seen.go = args;
      clearInterval(seen.timer);
      resolve(seen);
    });
    socket.on("r", (reason) => {
      seen.rejected = reason;
      if (!seen.begun) resolve(seen);
    });
  });
  return seen;
}

function comparePictures(picture, dump) {
  const knights = new Map(dump.knights.map((k) => [k.id, k]));
  assert.deepEqual([...picture.knights.keys()].sort(), [...knights.keys()].sort(), "the same knights");
  for (const [id, k] of picture.knights) {
    assert.equal(k.tile, knights.get(id).tile, `knight ${id} tile`);
    assert.equal(k.health, knights.get(id).health, `knight ${id} health`);
    assert.equal(k.player, knights.get(id).player, `knight ${id} owner`);
    assert.equal(k.guarding, knights.get(id).guarding, `knight ${id} guard`);
    assert.equal(k.farming, knights.get(id).farming, `knight ${id} farming`);
  }
  for (const c of dump.castles) {
    const mine = picture.castles.get(c.id);
    assert.ok(mine, `castle ${c.id} known`);
    assert.deepEqual(mine, { player: c.player, health: c.health, level: c.level, tile: c.tile }, `castle ${c.id}`);
  }
  for (const p of dump.players) {
    const mine = picture.players.get(p.id);
    for (const f of ["wood", "stone", "corn", "land", "land_points", "ready"]) assert.equal(mine[f], p[f], `player ${p.id} ${f}`);
    if (p.id === picture.own) assert.deepEqual(picture.tech, p.tech, `player ${p.id} research`);
  }
  assert.ok(picture.own >= 0, "the map names its player's research");
  assert.deepEqual([...picture.land].sort(), [...dump.land].sort(), "land");
  assert.deepEqual([...picture.roads].sort(), [...dump.roads].sort(), "roads");
  assert.deepEqual(picture.villages, dump.villages, "villages");
  assert.equal(picture.speed, dump.speed, "speed");
  assert.deepEqual(picture.unknown, []);
}

describe("a ranked match in a room", () => {
  it("is played to the end by orders, every event matches the room, and the rating change is stored", async () => {
    const anna = await harness.user("anna");
    const bert = await harness.user("bert");
    const match = await harness.open("ranked", [anna, bert], duel);
    const finished = harness.next("finished");
    // Anna sends her knights at bert's castle; bert, over polling, also tries her knights.
    const a = player(match, await harness.token(anna, match), ["websocket"], {
      orders: (seen) => {
        for (const [id, k] of seen.picture.knights)
          if (k.player === 0) seen.socket.emit("km", id, "7:3");
      },
    });
    const b = player(match, await harness.token(bert, match), ["polling"], {
      orders: (seen) => seen.socket.emit("km", 2, "1:1"),
    });
    const [ga, gb] = await Promise.all([a.done, b.done]);
    assert.equal(ga.rejected, null);
    assert.deepEqual(ga.go, [0, 100, 16, "unranked-1"]);
    assert.deepEqual(gb.go, [0, 50, -16, "unranked-1"]);
    const { dump } = await finished;
    assert.equal(dump.winner_team, 0);
    assert.ok(ga.events > 5 && gb.events > 5);
    comparePictures(ga.picture, dump);
    comparePictures(gb.picture, dump);
    // Bert's orders for anna's knight were each dropped and counted.
    assert.ok(dump.refused["not-own"] > 0);
    assert.deepEqual(await harness.get(anna), { id: anna, elo: 1016, xp: 100, rank_name: "unranked-1" });
    assert.deepEqual(await harness.get(bert), { id: bert, elo: 984, xp: 50, rank_name: "unranked-1" });
    a.socket.close();
    b.socket.close();
  });
});

describe("joining a room", () => {
  it("refuses every token that does not name this user, this match and a live time", async () => {
    const carl = await harness.user("carl");
    const dora = await harness.user("dora");
    const match = await harness.open("quick", [carl, dora]);
    const other = await harness.open("quick", [carl, dora]);
    const cases = [
      ["no token", undefined, /no join token/],
      ["forged", await harness.token(carl, match, { secret: "another-secret-of-some-length" }), /not valid/],
      ["expired", await harness.token(carl, match, { expires_in: -5 }), /not valid/],
      ["another match", await harness.token(carl, other), /another match/],
      ["damaged", (await harness.token(carl, match)).slice(0, -2) + "xx", /not valid/],
      ["not a seat", await harness.token(999, match), /no seat/],
    ];
    for (const transports of [["polling"], ["websocket"]]) {
      for (const [name, token, reason] of cases) {
        const seen = player(match, token, transports);
        await seen.done;
        assert.match(seen.rejected ?? "", reason, `${name} over ${transports}`);
        assert.equal(seen.picture, null);
        seen.socket.close();
      }
    }
    assert.ok(await harness.waitLog((l) => l.event === "room-join-refused" && /another match/.test(l.reason)));
    // No line of the log holds a token.
    const tokens = cases.map(([, t]) => t).filter(Boolean);
    assert.ok(!harness.log.some((l) => tokens.some((t) => JSON.stringify(l).includes(t))));

    // A token in use by a live connection is refused to a second one; the first plays on.
    const token = await harness.token(carl, match);
    const first = join_(match, token, ["websocket"]);
    await once(first, "connect");
    await sleep(100);
    const second = player(match, token, ["polling"]);
    await second.done;
    assert.match(second.rejected, /already in use/);
    assert.ok(first.connected);
    first.close();
    second.socket.close();
  });
});

describe("a room server that stops mid-match", () => {
  async function midMatch(on) {
    const [e, f] = [await on.user("erin"), await on.user("finn")];
    const match = await on.open("ranked", [e, f], duel);
    const players = [
      player(match, await on.token(e, match), ["websocket"], { on }),
      player(match, await on.token(f, match), ["polling"], { on }),
    ];
    for (const end = Date.now() + 5000; Date.now() < end && !players.every((p) => p.begun); ) await sleep(20);
    assert.ok(players.every((p) => p.begun));
    await sleep(200);
    return { e, f, players };
  }

  it("killed, loses no account and settles nothing half-way", async () => {
    const first = await startHarness(undefined, { keep: true });
    const { e, f, players } = await midMatch(first);
    await first.kill();
    players.forEach((p) => p.socket.close());
    const again = await startHarness(first.data);
    assert.deepEqual(await again.get(e), { id: e, elo: 1000, xp: 0, rank_name: "unranked-0" });
    assert.deepEqual(await again.get(f), { id: f, elo: 1000, xp: 0, rank_name: "unranked-0" });
    assert.equal(await again.stop(), 0);
  });

  it("stopped, tells its players and settles the match without a winner", async () => {
    const server = await startHarness(undefined, { keep: true });
    const { e, players } = await midMatch(server);
    const finished = server.next("finished");
    assert.equal(await server.stop(), 0);
    const [a, b] = await Promise.all(players.map((p) => p.done));
    // "go" comes first, then the reason the room closes.
    for (const end = Date.now() + 2000; Date.now() < end && !(a.rejected && b.rejected); ) await sleep(20);
    for (const p of [a, b]) {
      assert.equal(p.rejected, "the server is stopping");
      assert.deepEqual(p.go, [-1, 0, 0, "unranked-0"]);
    }
    const { dump } = await finished;
    assert.equal(dump.result.saved, true);
    assert.equal(dump.result.winner_team, -1);
    const again = await startHarness(server.data);
    assert.deepEqual(await again.get(e), { id: e, elo: 1000, xp: 0, rank_name: "unranked-0" });
    assert.equal(await again.stop(), 0);
  });
});

describe("a custom lobby", () => {
  it("takes its host's invitation and map, and refuses wrong types and maps that are not documents", async () => {
    const [host, guest] = [await harness.user("hana"), await harness.user("gus")];
    await harness.friends(host, guest);
    const match = await harness.open("custom", [host]);
    const lobby = (token, transports) => {
      const socket = join_(match, token, transports);
      const got = { socket, states: [], data: [], map: null, setup: 0 };
      socket.on("connect", () => socket.emit("map"));
      socket.on("setup", () => got.setup++);
      socket.on("custom-start-state", (state) => got.states.push(state));
      socket.on("lobby-data", (...args) => got.data.push(args));
      socket.on("map", (text) => (got.map = JSON.parse(text)));
      return got;
    };
    const until = async (test) => {
      for (const end = Date.now() + 3000; Date.now() < end && !test(); ) await sleep(10);
      assert.ok(test());
    };
    const h = lobby(await harness.token(host, match), ["websocket"]);
    await until(() => h.setup === 1 && h.states.at(-1) === "players_minimum");
    h.socket.emit("p-inv", guest);
    await until(() => h.data.some((d) => d[0] === "p-inv" && d[2] === String(guest)));
    const g = lobby(await harness.token(guest, match), ["polling"]);
    await until(() => h.states.at(-1) === "");

    const refusals = harness.log.filter((l) => l.event === "room-refused").length;
    g.socket.emit("m-upload", duel); // only the host chooses the map
    h.socket.emit("p-c", "0", 3); // a slot as text
    h.socket.emit("p-t", 1); // a missing value
    h.socket.emit("m-upload", { width: 4 }); // not text
    h.socket.emit("m-upload", "{ not a document");
    h.socket.emit("m-upload", JSON.stringify({ ...JSON.parse(duel), width: 100000 }));
    await until(() => harness.log.filter((l) => l.event === "room-refused").length === refusals + 6);
    // The log may come before the host hears the last refusal.
    await until(() => h.states.at(-1) === "map_select");
    assert.equal(h.map, null);
    assert.ok(harness.log.some((l) => l.event === "room-map-refused"));

    h.socket.emit("p-t", 1, 3);
    await until(() => g.data.some((d) => d[0] === "p-t" && d[2] === "3"));
    h.socket.emit("m-upload", duel);
    h.socket.emit("custom-start");
    await until(() => h.map && g.map);
    assert.deepEqual(
      g.map.obj_players.map((p) => [p.online_id, p.team_id]),
      [
        [host, 0],
        [guest, 3],
      ],
    );
    h.socket.close();
    g.socket.close();
  });
});

describe("coming back to a room", () => {
  it("takes the token a player joined with again after it expired, and gives the state again", async () => {
    const [ivy, jon] = [await harness.user("ivy"), await harness.user("jon")];
    const match = await harness.open("quick", [ivy, jon], duel);
    const token = await harness.token(ivy, match, { expires_in: 1 });
    const first = player(match, token, ["websocket"]);
    const other = player(match, await harness.token(jon, match), ["polling"]);
    for (const end = Date.now() + 3000; Date.now() < end && !(first.picture && other.picture); ) await sleep(20);
    assert.ok(first.picture && other.picture);
    const notices = [];
    other.socket.on("player-connection", (...args) => notices.push(args));
    await sleep(2200);
    first.socket.close();
    const again = player(match, token, ["polling"]);
    for (const end = Date.now() + 3000; Date.now() < end && !again.picture && !again.rejected; ) await sleep(20);
    assert.equal(again.rejected, null);
    assert.ok(again.picture.knights.size > 0);
    assert.deepEqual(notices, [
      ["0", "off"],
      ["0", "on"],
    ]);
    // Another user's expired token that this room never let in stays refused.
    const stale = player(match, await harness.token(jon, match, { expires_in: -1 }), ["websocket"]);
    await stale.done;
    assert.match(stale.rejected, /not valid/);
    [again, other, stale].forEach((p) => p.socket.close());
  });
});

describe("coming back mid-match", () => {
  it("gives the match as it stands: its map and what a map cannot carry, then play goes on", { timeout: 30000 }, async () => {
    const [kim, lev] = [await harness.user("kim"), await harness.user("lev")];
    const doc = JSON.parse(duel);
    doc.obj_players[1].resources.corn = 6; // lev's research, and no more
    const match = await harness.open("quick", [kim, lev], JSON.stringify(doc));
    // Rooms of the tests before may finish meanwhile: this room's end is the one with its id.
    const finished = (async () => {
      for (;;) {
        const f = await harness.next("finished");
        if (f.dump.match === match) return f;
      }
    })();
    let attack = false;
    let step = 0;
    // Kim's knight 2 walks to and fro while lev is away, then takes lev's castle.
    const k = player(match, await harness.token(kim, match), ["websocket"], {
      orders: (seen) => {
        step++;
        if (attack) {
          for (const [id, kn] of seen.picture.knights) if (kn.player === 0) seen.socket.emit("km", id, "7:3");
        } else if (step % 4 === 0) seen.socket.emit("km", 2, step % 8 === 0 ? "3:1" : "4:4");
      },
    });
    const token = await harness.token(lev, match);
    const first = player(match, token, ["polling"]);
    for (const end = Date.now() + 5000; Date.now() < end && !(k.begun && first.begun); ) await sleep(20);
    assert.ok(k.begun && first.begun);
    first.socket.emit("pt", "farming-1");
    first.socket.emit("sp", 1.5);
    k.socket.emit("sp", 1.5);
    k.socket.emit("kg", 3, true);
    await sleep(200);
    first.socket.close();
    await sleep(400);
    const again = player(match, token, ["polling"]);
    for (const end = Date.now() + 3000; Date.now() < end && !again.begun; ) await sleep(20);
    assert.ok(again.begun, "the room tells a returning player the match has begun");
    await sleep(300);
    // The guard kim set while lev was away is known to lev.
    assert.equal(again.picture.knights.get(3)?.guarding, true);
    attack = true;
    const [gk, ga] = await Promise.all([k.done, again.done]);
    assert.equal(ga.go[0], 0);
    const { dump } = await finished;
    // Lev's picture, made from the map he got on coming back and what followed, is the
    // room's; so is kim's, who never left.
    comparePictures(ga.picture, dump);
    comparePictures(gk.picture, dump);
    assert.deepEqual(ga.picture.tech, ["farming-1"]);
    assert.equal(dump.speed, 1.5);
    [k, first, again].forEach((p) => p.socket.close());
  });
});

describe("a custom lobby's invitation", () => {
  it("seats only a friend of the host", async () => {
    const [host, stranger, pal] = [await harness.user("omar"), await harness.user("pia"), await harness.user("quin")];
    assert.equal(await harness.friends(host, pal), "yes");
    const match = await harness.open("custom", [host]);
    const socket = join_(match, await harness.token(host, match), ["websocket"]);
    const data = [];
    socket.on("lobby-data", (...args) => data.push(args));
    await once(socket, "custom-start-state");
    const refused = () => harness.log.filter((l) => l.event === "room-refused" && l.reason === "not-friend").length;
    const before = refused();
    socket.emit("p-inv", stranger);
    socket.emit("p-inv", pal);
    for (const end = Date.now() + 3000; Date.now() < end && !data.some((d) => d[0] === "p-inv"); ) await sleep(10);
    // Only the friend got a slot; the stranger's invitation was refused and logged.
    assert.deepEqual(
      data.filter((d) => d[0] === "p-inv").map((d) => d[2]),
      [String(pal)],
    );
    assert.equal(refused(), before + 1);
    const seen = player(match, await harness.token(stranger, match), ["polling"]);
    await seen.done;
    assert.match(seen.rejected, /no seat/);
    socket.close();
    seen.socket.close();
  });
});

describe("orders across water", () => {
  it("are refused until land joins the shores, then each order walks the knight and both players see it", { timeout: 30000 }, async () => {
    const [rae, sol] = [await harness.user("rae"), await harness.user("sol")];
    // The duel island cut in two by shallow water: rae's knights stand on
    // the far side, knight 3 on the shore.
    const doc = JSON.parse(duel);
    doc.data_land = doc.data_land.filter((t) => !t.startsWith("4:"));
    const match = await harness.open("quick", [rae, sol], JSON.stringify(doc));
    const r = player(match, await harness.token(rae, match), ["websocket"]);
    const s = player(match, await harness.token(sol, match), ["polling"]);
    const until = async (test, what) => {
      for (const end = Date.now() + 5000; Date.now() < end && !test(); ) await sleep(10);
      assert.ok(test(), what);
    };
    await until(() => r.begun && s.begun, "play begins");
    const noPath = () =>
      harness.log.filter((l) => l.event === "room-refused" && l.reason === "no-path" && l.match === match).length;
    r.socket.emit("km", 3, "2:1");
    await until(() => noPath() === 1, "the order with no way is refused");
    r.socket.emit("pl", "4:2");
    await until(() => r.picture.land.has("4:2") && s.picture.land.has("4:2"), "the land is made");
    for (const tile of ["3:1", "1:4", "3:3"]) {
      r.socket.emit("km", 3, tile);
      await until(() => r.picture.knights.get(3).tile === tile && s.picture.knights.get(3).tile === tile, `knight 3 walks to ${tile}`);
    }
    assert.equal(noPath(), 1);
    [r, s].forEach((p) => p.socket.close());
  });
});
