// Google sign-in end to end: this test is the issuer. It publishes its own key set on a
// loopback port, tidewold-server is configured to trust it like a real one, and tokens it
// signs sign in through "/auth-google". Node's own fetch and crypto only: no npm packages.
import assert from "node:assert/strict";
import { createSign, generateKeyPairSync } from "node:crypto";
import { once } from "node:events";
import { createServer } from "node:http";
import { after, before, test } from "node:test";
import { postForm, startService } from "./server.mjs";

const CLIENT = "test-client.apps.example";
const ISSUER = "https://issuer.test";

const { privateKey, publicKey } = generateKeyPairSync("rsa", { modulusLength: 2048 });
const { privateKey: strangerKey } = generateKeyPairSync("rsa", { modulusLength: 2048 });

const b64 = (value) => Buffer.from(typeof value === "string" ? value : JSON.stringify(value)).toString("base64url");
function sign(claims, { key = privateKey, kid = "test-key" } = {}) {
  const input = `${b64({ alg: "RS256", kid, typ: "JWT" })}.${b64(claims)}`;
  return `${input}.${createSign("RSA-SHA256").update(input).sign(key).toString("base64url")}`;
}
const nowSeconds = () => Math.floor(Date.now() / 1000);
const claims = (extra = {}) => ({
  iss: ISSUER,
  aud: CLIENT,
  sub: "110169484474386276334",
  iat: nowSeconds() - 5,
  exp: nowSeconds() + 3600,
  ...extra,
});

let keys;
let keyFetches = 0;
let server;

before(async () => {
  keys = createServer((req, res) => {
    keyFetches += 1;
    res.writeHead(200, { "content-type": "application/json" });
    res.end(JSON.stringify({ keys: [{ ...publicKey.export({ format: "jwk" }), kid: "test-key", use: "sig", alg: "RS256" }] }));
  });
  keys.listen(0, "127.0.0.1");
  await once(keys, "listening");

  const service = await startService({
    google_client_ids: ["other-client", CLIENT],
    google_issuers: [ISSUER],
    google_jwks_url: `http://127.0.0.1:${keys.address().port}/certs`,
  });
  server = { url: service.url, log: service.lines, stop: service.stop };
});

after(async () => {
  await server?.stop();
  keys?.close();
});

const post = (path, fields, cookie) => postForm(server.url, path, fields, cookie);

const device = {
  login_app: "Tidewold",
  login_device_model: "Test Model",
  login_device_name: "bench",
  login_device_type: "Desktop",
  name_first: "Ada",
  name_last: "Tester",
};

test("a token signed by the configured issuer signs in, and again as the same user", async () => {
  const first = await post("/auth-google", { id_token: sign(claims()), ...device });
  assert.equal(first.status, 201, JSON.stringify(first.json));
  assert.match(first.setCookie, /^tidewold_session=[0-9a-f]{64}; Path=\/; Max-Age=\d+; HttpOnly; SameSite=Lax$/);
  assert.equal(first.json.success, true);
  // A new account goes through the terms and a username like any other.
  const terms = await fetch(`${server.url}/user/login`, { headers: { cookie: first.cookie } }).then((r) => r.json());
  assert.equal(terms.errors[0].type, "action-required");
  assert.equal((await post("/user/terms-agree", { agree: "agree" }, first.cookie)).status, 200);
  assert.equal((await post("/user/username-set", { username: "ada_g" }, first.cookie)).json.success, true);

  const again = await post("/auth-google", { id_token: sign(claims({ aud: "other-client" })), ...device });
  assert.equal(again.status, 200);
  assert.equal(again.json.user.id, first.json.user.id);
  assert.equal(again.json.user.username, "ada_g");
  assert.equal(keyFetches, 1);
});

test("forged, expired, foreign and malformed tokens are refused and logged without the token", async () => {
  const good = sign(claims({ sub: "never-signed-in" }));
  const forged = good.slice(0, good.lastIndexOf(".") + 1) + sign(claims()).split(".")[2];
  const refused = {
    forged,
    "signed by a stranger": sign(claims(), { key: strangerKey }),
    expired: sign(claims({ iat: nowSeconds() - 7200, exp: nowSeconds() - 3600 })),
    "wrong audience": sign(claims({ aud: "someone-elses-client" })),
    "wrong issuer": sign(claims({ iss: "https://accounts.example" })),
    "unknown key": sign(claims(), { kid: "rolled-key" }),
    malformed: "not.a.token",
  };
  for (const [name, token] of Object.entries(refused)) {
    const res = await post("/auth-google", { id_token: token, ...device });
    assert.equal(res.status, 401, name);
    assert.equal(res.json.success, false, name);
    assert.equal(res.setCookie, null, name);
  }
  assert.equal((await post("/auth-google", { ...device })).status, 400);
  // The unknown key id came within a minute of the last fetch: the keys are not fetched
  // again so soon, whatever key ids a caller makes up.
  assert.equal(keyFetches, 1);
  const text = server.log.join("\n");
  for (const reason of ["bad-signature", "expired", "wrong-audience", "wrong-issuer", "unknown-key", "malformed"])
    assert.ok(text.includes(`"detail":"${reason}"`), reason);
  for (const token of [good, ...Object.values(refused)]) assert.ok(!text.includes(token.split(".")[2]));
});
