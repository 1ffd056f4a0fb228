// The web service over real HTTP: tidewold-server on a free loopback port with its own data
// folder, driven the way the game drives it (form posts, the session cookie returned).
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { after, before, describe, test } from "node:test";

const settings = {
  service_address: "127.0.0.1",
  service_port: 0,
  rooms_address: "127.0.0.1",
  rooms_port: 0,
  password_iterations: 1000,
  login_attempts: 3,
  // Every test here opens its accounts from the one loopback address.
  account_creations: 100,
  starting_coins: 600,
  friend_bonus_coins: 100,
  terms_version: 2,
  terms_details: "Updated in spring.",
  terms_agree_word: "yesok",
  max_body: 4096,
  store_items: [
    { id: 7, type: "castle", name: "marble", price: 500 },
    { id: 8, type: "medal", name: "anchor", price: 150, promo: "sale" },
  ],
};

async function startServer(dir, config = settings) {
  const file = join(dir, "settings.json");
  writeFileSync(file, JSON.stringify(config));
  const child = spawn(process.env.TIDEWOLD_SERVER, ["--data", join(dir, "data"), "--config", file], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  const log = [];
  createInterface({ input: child.stderr }).on("line", (line) => log.push(line));
  const timer = setTimeout(() => child.kill("SIGKILL"), 10000);
  const [first] = await Promise.race([
    once(createInterface({ input: child.stdout }), "line"),
    once(child, "exit").then(() => {
      throw new Error(`tidewold-server exited before listening: ${log.join("\n")}`);
    }),
  ]);
  clearTimeout(timer);
  const { port } = JSON.parse(first);
  return {
    url: `http://127.0.0.1:${port}`,
    port,
    log,
    child,
    async stop() {
      if (child.exitCode !== null) return child.exitCode;
      child.kill("SIGTERM");
      // "close" comes once its output has all been read, so the log is complete.
      const [code] = await once(child, "close");
      return code;
    },
  };
}

// A client with a cookie jar of one cookie, as the game keeps it.
function client(server) {
  let cookie = "";
  const request = async (method, path, fields) => {
    const headers = {};
    if (cookie) headers.cookie = cookie;
    let body;
    if (fields) {
      headers["content-type"] = "application/x-www-form-urlencoded";
      body = new URLSearchParams(fields).toString();
    }
    const res = await fetch(server.url + path, { method, headers, body, signal: AbortSignal.timeout(10000) });
    const set = res.headers.get("set-cookie");
    if (set) {
      const [pair] = set.split(";");
      cookie = pair.endsWith("=") ? "" : pair;
    }
    const text = await res.text();
    let json;
    try {
      json = JSON.parse(text);
    } catch {
      json = undefined;
    }
    return { status: res.status, json, text, setCookie: set };
  };
  return {
    get: (path) => request("GET", path),
    post: (path, fields = {}) => request("POST", path, fields),
    get cookie() {
      return cookie;
    },
    set cookie(value) {
      cookie = value;
    },
  };
}

const device = {
  login_app: "Tidewold",
  login_device_model: "Test Model",
  login_device_name: "bench",
  login_device_type: "Desktop",
};

async function signUp(server, username, password = "long-enough-pw") {
  const c = client(server);
  const res = await c.post("/auth-local", { username, password, create: "1", ...device });
  assert.equal(res.status, 201, res.text);
  return c;
}

// Through terms and username to a session that answers with the user.
async function ready(server, login, username = login) {
  const c = await signUp(server, login);
  assert.equal((await c.post("/user/terms-agree", { agree: "yesok" })).status, 200);
  assert.equal((await c.post("/user/username-set", { username })).json.success, true);
  return c;
}

describe("the web service", () => {
  let dir;
  let server;
  before(async () => {
    dir = mkdtempSync(join(tmpdir(), "tidewold-service-"));
    server = await startServer(dir);
  });
  after(async () => {
    if (server) assert.equal(await server.stop(), 0);
    rmSync(dir, { recursive: true, force: true });
  });

  test("settings and health", async () => {
    const c = client(server);
    const online = await c.get("/online.json?133000000000000000");
    assert.equal(online.status, 200);
    assert.deepEqual(online.json, {
      username_min: 4,
      username_max: 20,
      version: 0.8,
      menu_online: "1",
      menu_store: "1",
      mm_custom: 1,
      mm_quick: 1,
      mm_ranked: 1,
      store_new: 0,
      store_next: 0,
      friend_bonus_coins: 100,
    });
    assert.deepEqual((await c.get("/health")).json, { status: "ok" });
    const store = await c.get("/user/store.json?1");
    assert.ok(store.json.update > 0 && store.json.update <= 86400);
    assert.deepEqual(store.json.items, [
      { id: 7, type: "castle", name: "marble", price: 500, promo: "" },
      { id: 8, type: "medal", name: "anchor", price: 150, promo: "sale" },
    ]);
  });

  test("a new local account is asked for the terms, then a username, then is signed in", async () => {
    const c = client(server);
    const res = await c.post("/auth-local", { username: "first-one", password: "long-enough-pw", create: "1", ...device });
    assert.equal(res.status, 201);
    assert.match(res.setCookie, /^tidewold_session=[0-9a-f]{64}; Path=\/; Max-Age=2592000; HttpOnly; SameSite=Lax$/);
    const terms = await c.get("/user/login?t=1");
    assert.equal(terms.status, 200);
    assert.equal(terms.json.success, false);
    assert.deepEqual(terms.json.errors, [{ type: "action-required", error: "Agree TOS.", details: "Updated in spring." }]);
    assert.equal((await c.post("/user/terms-agree", { agree: "nope!" })).status, 400);
    assert.equal((await c.get("/user/login?t=2")).json.errors[0].error, "Agree TOS.");
    assert.equal((await c.post("/user/terms-agree", { agree: "yesok" })).status, 200);
    assert.equal((await c.get("/user/login?t=3")).json.errors[0].error, "Set username.");

    for (const bad of ["abc", "a".repeat(21), "Upper", "with space", "ünï", ""]) {
      const refused = await c.post("/user/username-set", { username: bad });
      assert.equal(refused.status, 200);
      assert.equal(refused.json.success, false, bad);
      assert.ok(refused.json.errors[0].error.length > 0);
    }
    const set = await c.post("/user/username-set", { username: "captain_1" });
    assert.equal(set.json.success, true);
    const login = await c.get("/user/login?t=4");
    assert.equal(login.json.success, true);
    assert.deepEqual(login.json.user, {
      coins: 600,
      elo: 1000,
      friend_id: -1,
      friend_bonus_claimed: false,
      friends: "no",
      id: login.json.user.id,
      loadout: {
        medal1: "",
        medal2: "",
        medal3: "",
        medal4: "",
        medal5: "",
        medal6: "",
        camp: "",
        hut: "",
        outpost: "",
        castle: "",
        fortress: "",
      },
      online: false,
      rank_name: "unranked-0",
      username: "captain_1",
      xp: 0,
    });

    // A username is one user's only.
    const other = await ready(server, "second-one");
    const taken = await other.post("/user/username-set", { username: "captain_1" });
    assert.deepEqual(taken.json.errors, [{ type: "username", error: "Username taken.", details: "" }]);
    // Another user is seen without their balance.
    const seen = await other.post("/user/get", { id: String(login.json.user.id) });
    assert.equal(seen.json.user.username, "captain_1");
    assert.equal(seen.json.user.coins, 0);
    assert.equal((await other.post("/user/get", { id: "123456" })).status, 404);
    assert.equal((await other.post("/user/get", { id: "1.5" })).status, 400);
  });

  test("signing in again, wrong passwords refused and then limited", async () => {
    await ready(server, "returning");
    assert.equal((await client(server).post("/auth-local", { username: "returning", password: "long-enough-pw", create: "1" })).status, 409);
    const c = client(server);
    const good = await c.post("/auth-local", { username: "returning", password: "long-enough-pw", ...device });
    assert.equal(good.status, 200);
    assert.equal(good.json.user.username, "returning");
    assert.equal((await c.get("/user/login?t=1")).json.success, true);

    const wrong = client(server);
    for (let i = 0; i < 3; ++i) {
      const res = await wrong.post("/auth-local", { username: "returning", password: "not-the-password" });
      assert.equal(res.status, 401);
      assert.equal(res.setCookie, null);
    }
    // Past the limit even the right password is turned away for a while.
    const limited = await wrong.post("/auth-local", { username: "returning", password: "long-enough-pw" });
    assert.equal(limited.status, 429);
    assert.equal(limited.setCookie, null);
    // Another name from the same address still gets its own few tries; a name nobody has
    // is refused like a wrong password.
    assert.equal((await client(server).post("/auth-local", { username: "nobody-here", password: "whatever-pw" })).status, 401);
  });

  test("buying, items and loadout", async () => {
    const c = await ready(server, "shopper");
    assert.deepEqual((await c.get("/user/items")).json, { items_csv: "" });
    const bought = await c.post("/user/buy", { store_item_id: "7" });
    assert.equal(bought.json.success, true, bought.text);
    assert.equal(bought.json.user.coins, 100);
    const again = await c.post("/user/buy", { store_item_id: "7" });
    assert.deepEqual(again.json.errors, [{ type: "store", error: "Already owned.", details: "" }]);
    const poor = await c.post("/user/buy", { store_item_id: "8" });
    assert.equal(poor.json.errors[0].error, "Not enough coins.");
    assert.equal((await c.post("/user/buy", { store_item_id: "99" })).json.errors[0].error, "Not in the store.");
    assert.equal((await c.post("/user/buy", { store_item_id: "seven" })).status, 400);
    assert.deepEqual((await c.get("/user/items")).json, { items_csv: "castle-marble" });
    assert.equal((await c.get("/user/login?t=1")).json.user.coins, 100);

    const loadout = '{"medal1": "wave","medal2": "","medal3": "","medal4": "","medal5": "","medal6": "",' +
      '"camp": "marble","hut": "classic","outpost": "classic","castle": "classic","fortress": "classic"}';
    assert.equal((await c.post("/user/loadout", { loadout })).status, 200);
    const user = (await c.get("/user/login?t=2")).json.user;
    assert.equal(user.loadout.medal1, "wave");
    assert.equal(user.loadout.camp, "marble");
    for (const bad of ["not json", "[]", '{"medal1": 5}', '{"hat": "x"}', '{"camp": "a\\"b"}', `{"camp": "${"x".repeat(65)}"}`]) {
      assert.equal((await c.post("/user/loadout", { loadout: bad })).status, 400, bad);
    }
    assert.equal((await c.get("/user/login?t=3")).json.user.loadout.camp, "marble");
  });

  test("logging out ends the session for good", async () => {
    const c = await ready(server, "leaving");
    const kept = c.cookie;
    const out = await c.post("/user/logout");
    assert.equal(out.json.success, true);
    assert.match(out.setCookie, /^tidewold_session=; Path=\/; Max-Age=0; HttpOnly/);
    // The old cookie, sent again, opens nothing.
    c.cookie = kept;
    const after = await c.get("/user/login?t=1");
    assert.equal(after.json.success, false);
    assert.equal(after.json.errors[0].type, "auth");
    assert.equal((await c.get("/user/items")).status, 401);
    assert.equal((await c.post("/user/buy", { store_item_id: "8" })).status, 401);
  });

  test("bad requests are refused and change nothing", async () => {
    const c = await ready(server, "careful");
    const before = (await c.get("/user/login?t=1")).json.user;
    // Wrong methods, unknown paths, a body that is not a form, a forged cookie.
    assert.equal((await c.get("/user/buy")).status, 405);
    assert.equal((await c.post("/user/login")).status, 405);
    assert.equal((await c.get("/no/such/page")).status, 404);
    const json = await fetch(server.url + "/user/buy", {
      method: "POST",
      headers: { cookie: c.cookie, "content-type": "application/json" },
      body: '{"store_item_id": 7}',
    });
    assert.equal(json.status, 415);
    const forged = client(server);
    forged.cookie = "tidewold_session=" + "0".repeat(64);
    assert.equal((await forged.post("/user/buy", { store_item_id: "7" })).status, 401);
    assert.equal((await client(server).post("/auth-local", { username: "shorty", password: "short" })).status, 400);
    assert.equal((await client(server).post("/auth-local", { username: "x", password: "long-enough-pw", create: "1" })).status, 400);
    assert.equal((await client(server).post("/auth-local", { username: "valid-name", password: "long-enough-pw", create: "yes" })).status, 400);

    // A body over the limit is refused before it is read.
    const big = await c.post("/user/loadout", { loadout: "x".repeat(5000) });
    assert.equal(big.status, 413);

    // Malformed HTTP gets a 400 and the connection is closed.
    const raw = connect(server.port, "127.0.0.1");
    raw.write("NOT HTTP AT ALL\r\n\r\n");
    let reply = "";
    raw.on("data", (d) => (reply += d));
    await Promise.race([once(raw, "close"), new Promise((r) => setTimeout(r, 5000))]);
    raw.destroy();
    assert.match(reply, /^HTTP\/1\.1 400/);

    const now = (await c.get("/user/login?t=2")).json.user;
    assert.deepEqual(now, before);
    assert.equal((await c.get("/user/items")).json.items_csv, "");
  });

  test("friends: find, ask, answer, list, remove, and the bonus at three", async () => {
    const [a, b, c, d] = await Promise.all(["friend-a", "friend-b", "friend-c", "friend-d"].map((n) => ready(server, n)));
    const id = async (x) => (await x.get("/user/login?t=1")).json.user.id;
    const [ida, idb, idc] = [await id(a), await id(b), await id(c)];

    const found = await a.post("/user/friend-find", { username: "friend-" });
    assert.deepEqual(found.json.friends.map((u) => [u.username, u.friends, u.friend_id]), [
      ["friend-b", "no", -1],
      ["friend-c", "no", -1],
      ["friend-d", "no", -1],
    ]);
    assert.equal((await a.post("/user/friend-find", { username: "fri" })).json.success, false);

    const asked = await a.post("/user/friend-request", { user_id: String(idb) });
    assert.equal(asked.json.user.friends, "pending");
    assert.ok(asked.json.user.friend_id > 0);
    assert.equal((await b.get("/user/login?t=2")).json.friend_request_count, 1);
    const waiting = await b.post("/user/friend-request-list", { page: "0", count: "7" });
    assert.deepEqual(waiting.json.friends.map((u) => [u.username, u.friend_id]), [["friend-a", asked.json.user.friend_id]]);
    // Only the asked user answers.
    assert.equal((await a.post("/user/friend-request-response", { id: String(asked.json.user.friend_id), action: "accept" })).json.success, false);
    assert.equal((await b.post("/user/friend-request-response", { id: String(asked.json.user.friend_id), action: "accept" })).json.success, true);
    assert.deepEqual((await a.post("/user/friend-list")).json.friends.map((u) => [u.username, u.friends]), [["friend-b", "yes"]]);

    // A refused request may be asked again; asking someone who asked you accepts it.
    const fromC = await c.post("/user/friend-request", { user_id: String(ida) });
    assert.equal((await a.post("/user/friend-request-response", { id: String(fromC.json.user.friend_id), action: "reject" })).json.success, true);
    assert.equal((await a.post("/user/friend-request-list", { page: "0", count: "7" })).json.friends.length, 0);
    await c.post("/user/friend-request", { user_id: String(ida) });
    const mutual = await a.post("/user/friend-request", { user_id: String(idc) });
    assert.equal(mutual.json.user.friends, "yes");
    assert.equal((await a.get("/user/login?t=3")).json.user.coins, 600);

    const fromD = await d.post("/user/friend-request", { user_id: String(ida) });
    await a.post("/user/friend-request-response", { id: String(fromD.json.user.friend_id), action: "accept" });
    const rich = (await a.get("/user/login?t=4")).json.user;
    assert.equal(rich.coins, 700);
    assert.equal(rich.friend_bonus_claimed, true);
    assert.equal((await b.get("/user/login?t=5")).json.user.coins, 600);

    // A friendship ends for both, and only its two users may end it.
    const withC = (await a.post("/user/get", { id: String(idc) })).json.user;
    assert.equal(withC.friends, "yes");
    assert.equal((await d.post("/user/friend-remove", { friend_id: String(withC.friend_id) })).json.success, false);
    assert.equal((await c.post("/user/friend-remove", { friend_id: String(withC.friend_id) })).json.success, true);
    assert.deepEqual((await a.post("/user/friend-list")).json.friends.map((u) => u.username), ["friend-b", "friend-d"]);
    assert.deepEqual((await c.post("/user/friend-list")).json.friends, []);
    // Losing a friend and gaining one again grants nothing more.
    await c.post("/user/friend-request", { user_id: String(ida) });
    await a.post("/user/friend-request", { user_id: String(idc) });
    assert.equal((await a.get("/user/login?t=6")).json.user.coins, 700);

    assert.equal((await a.post("/user/friend-request", { user_id: String(ida) })).json.success, false);
    assert.equal((await a.post("/user/friend-request", { user_id: "99999" })).status, 404);
    assert.equal((await a.post("/user/friend-request", { user_id: "b" })).status, 400);
    assert.equal((await a.post("/user/friend-request-list", { page: "x", count: "7" })).status, 400);
    assert.equal((await a.post("/user/friend-request-list", { page: "0", count: "5000" })).status, 400);
    assert.equal((await a.post("/user/friend-request-response", { id: "1", action: "maybe" })).status, 400);
    assert.equal((await a.post("/user/friend-nonsense")).status, 404);
  });

  test("one JSON line per request, without secrets", async () => {
    const lines = server.log.map((l) => JSON.parse(l)).filter((l) => l.event === "http");
    assert.ok(lines.some((l) => l.path === "/auth-local" && l.method === "POST" && l.status === 201));
    assert.ok(lines.every((l) => typeof l.ms === "number" && l.remote === "127.0.0.1"));
    // The refusals that never reached the service are logged too.
    const all = server.log.map((l) => JSON.parse(l));
    assert.ok(all.some((l) => l.event === "http-malformed"));
    assert.ok(all.some((l) => l.event === "http-too-large"));
    assert.ok(!server.log.join("\n").includes("long-enough-pw"));
    assert.ok(!server.log.join("\n").includes("tidewold_session="));
  });
});

describe("operating the server", () => {
  test("one address opens only so many accounts in a while; another address has its own count", async () => {
    const dir = mkdtempSync(join(tmpdir(), "tidewold-service-"));
    try {
      const server = await startServer(dir, { ...settings, account_creations: 2, trust_forwarded_for: true });
      const open = (username, from) =>
        fetch(`${server.url}/auth-local`, {
          method: "POST",
          headers: { "content-type": "application/x-www-form-urlencoded", "x-forwarded-for": from },
          body: new URLSearchParams({ username, password: "long-enough-pw", create: "1" }).toString(),
        });
      assert.equal((await open("first-one", "203.0.113.1")).status, 201);
      assert.equal((await open("second-one", "203.0.113.1")).status, 201);
      const refused = await open("third-one", "203.0.113.1");
      assert.equal(refused.status, 429);
      assert.equal(refused.headers.get("set-cookie"), null);
      assert.equal((await refused.json()).errors[0].error, "Too many new accounts.");
      assert.equal((await open("third-one", "203.0.113.2")).status, 201);
      // Signing in to an account already opened is not held back.
      const back = await fetch(`${server.url}/auth-local`, {
        method: "POST",
        headers: { "content-type": "application/x-www-form-urlencoded", "x-forwarded-for": "203.0.113.1" },
        body: new URLSearchParams({ username: "first-one", password: "long-enough-pw" }).toString(),
      });
      assert.equal(back.status, 200);
      assert.equal(await server.stop(), 0);
      assert.ok(server.log.some((l) => JSON.parse(l).event === "auth-local-refused"));
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });

  test("accounts and purchases outlive a restart and a kill; a bad settings file stops it at once", async () => {
    const dir = mkdtempSync(join(tmpdir(), "tidewold-service-"));
    try {
      let server = await startServer(dir);
      await ready(server, "durable");
      assert.equal(await server.stop(), 0);
      server = await startServer(dir);
      const c = client(server);
      const res = await c.post("/auth-local", { username: "durable", password: "long-enough-pw" });
      assert.equal(res.status, 200);
      assert.equal(res.json.user.username, "durable");
      assert.equal((await c.post("/user/buy", { store_item_id: "8" })).json.success, true);
      // Killed without warning, it keeps what it had answered as done.
      server.child.kill("SIGKILL");
      await once(server.child, "exit");
      server = await startServer(dir);
      const back = client(server);
      const again = await back.post("/auth-local", { username: "durable", password: "long-enough-pw" });
      assert.equal(again.json.user.coins, 450);
      assert.deepEqual((await back.get("/user/items")).json, { items_csv: "medal-anchor" });
      assert.equal(await server.stop(), 0);

      // Only a server told that a proxy fronts it takes the client's address from the proxy.
      for (const trust of [false, true]) {
        server = await startServer(dir, { ...settings, trust_forwarded_for: trust });
        await fetch(`${server.url}/health`, { headers: { "x-forwarded-for": "203.0.113.9, 198.51.100.7" } });
        assert.equal(await server.stop(), 0);
        const line = server.log.map((l) => JSON.parse(l)).find((l) => l.path === "/health");
        assert.equal(line.remote, trust ? "198.51.100.7" : "127.0.0.1");
      }

      for (const bad of [{ no_such_setting: 1 }, { service_port: "8080" }, { username_min: 30, username_max: 10 }]) {
        writeFileSync(join(dir, "bad.json"), JSON.stringify(bad));
        const child = spawn(process.env.TIDEWOLD_SERVER, ["--data", join(dir, "data"), "--config", join(dir, "bad.json")]);
        let err = "";
        child.stderr.on("data", (d) => (err += d));
        const [code] = await once(child, "exit");
        assert.equal(code, 2, JSON.stringify(bad));
        assert.match(err, /config-failed/);
      }
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
