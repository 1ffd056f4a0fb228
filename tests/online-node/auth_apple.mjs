// Sign in with Apple end to end: this test is the issuer. It publishes its own P-256 key
// set and runs the token endpoint on a loopback port; tidewold-server is configured to
// trust them like the real ones, holds a developer key made here for this run, and must
// redeem the game's code with a client secret that key signed. Node's own modules only.
import assert from "node:assert/strict";
import { createHash, createSign, createVerify, generateKeyPairSync } from "node:crypto";
import { once } from "node:events";
import { mkdtempSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { postForm, startService } from "./server.mjs";

const CLIENT = "com.example.tidewold";
const TEAM = "TEAM123456";
const KEY_ID = "DEVKEY0001";
const ISSUER = "https://appleid.apple.com";

const ec = () => generateKeyPairSync("ec", { namedCurve: "P-256" });
const issuerKey = ec();
const strangerKey = ec();
const developerKey = ec();

const b64 = (value) => Buffer.from(typeof value === "string" ? value : JSON.stringify(value)).toString("base64url");
// JSON Web Signatures carry ES256 as r||s ("ieee-p1363"), not DER.
function sign(claims, { key = issuerKey.privateKey, kid = "issuer-key", alg = "ES256" } = {}) {
  const input = `${b64({ alg, kid })}.${b64(claims)}`;
  const signature = createSign("SHA256").update(input).sign({ key, dsaEncoding: "ieee-p1363" });
  return `${input}.${signature.toString("base64url")}`;
}
function verify(token, publicKey) {
  const [h, c, s] = token.split(".");
  const good = createVerify("SHA256")
    .update(`${h}.${c}`)
    .verify({ key: publicKey, dsaEncoding: "ieee-p1363" }, Buffer.from(s, "base64url"));
  return good ? { header: JSON.parse(Buffer.from(h, "base64url")), claims: JSON.parse(Buffer.from(c, "base64url")) } : null;
}
const nowSeconds = () => Math.floor(Date.now() / 1000);
const NONCE = "n0nce-of-thirty-two-characters-x";
const claims = (extra = {}) => ({
  iss: ISSUER,
  aud: CLIENT,
  sub: "001234.abcdef.0987",
  iat: nowSeconds() - 5,
  exp: nowSeconds() + 600,
  nonce: NONCE,
  ...extra,
});

// The codes the token endpoint redeems, each once, for the ID token it holds.
const codes = new Map();
const secrets = [];
let dir;
let issuer;
let server;

before(async () => {
  issuer = createServer((req, res) => {
    let body = "";
    req.on("data", (d) => (body += d));
    req.on("end", () => {
      const reply = (status, json) => {
        res.writeHead(status, { "content-type": "application/json" });
        res.end(JSON.stringify(json));
      };
      if (req.url === "/auth/keys") {
        return reply(200, { keys: [{ ...issuerKey.publicKey.export({ format: "jwk" }), kid: "issuer-key", use: "sig", alg: "ES256" }] });
      }
      if (req.url !== "/auth/token" || req.method !== "POST") return reply(404, {});
      const form = Object.fromEntries(new URLSearchParams(body));
      const secret = verify(form.client_secret ?? "..", developerKey.publicKey);
      secrets.push(secret);
      const c = secret?.claims;
      if (!secret || secret.header.kid !== KEY_ID || c.iss !== TEAM || c.sub !== CLIENT || c.aud !== ISSUER ||
          form.client_id !== CLIENT || c.exp <= nowSeconds() || c.exp - c.iat > 15777000)
        return reply(400, { error: "invalid_client" });
      if (form.grant_type !== "authorization_code" || !codes.has(form.code)) return reply(400, { error: "invalid_grant" });
      const idToken = codes.get(form.code);
      codes.delete(form.code);
      reply(200, { access_token: "a", token_type: "Bearer", expires_in: 3600, refresh_token: "r", id_token: idToken });
    });
  });
  issuer.listen(0, "127.0.0.1");
  await once(issuer, "listening");
  const base = `http://127.0.0.1:${issuer.address().port}`;

  dir = mkdtempSync(join(tmpdir(), "tidewold-apple-"));
  const keyFile = join(dir, "developer.p8");
  writeFileSync(keyFile, developerKey.privateKey.export({ format: "pem", type: "pkcs8" }), { mode: 0o600 });
  const service = await startService(
    {
      apple_client_ids: [CLIENT, "com.example.tidewold.web"],
      apple_team_id: TEAM,
      apple_key_id: KEY_ID,
      apple_private_key_file: keyFile,
      apple_jwks_url: `${base}/auth/keys`,
      apple_token_url: `${base}/auth/token`,
    },
    dir,
  );
  server = { url: service.url, log: service.lines, stop: service.stop };
});

after(async () => {
  await server?.stop();
  issuer?.close();
});

const post = (path, fields, cookie) => postForm(server.url, path, fields, cookie);

const device = {
  login_app: "Tidewold",
  login_device_model: "Test Model",
  login_device_name: "bench",
  login_device_type: "Handheld",
};

let nextCode = 0;
// A code the token endpoint will redeem for this ID token.
function codeFor(idToken) {
  const code = `c${++nextCode}.0.abcd.${"x".repeat(40)}`;
  codes.set(code, idToken);
  return code;
}

test("a redeemed code whose token checks out signs in, and again as the same user", async () => {
  const first = await post("/auth-apple", { code: codeFor(sign(claims())), nonce: NONCE, ...device, name_first: "Ada", name_last: "Tester" });
  assert.equal(first.status, 201, JSON.stringify(first.json));
  assert.match(first.setCookie, /^tidewold_session=[0-9a-f]{64}; Path=\/; Max-Age=\d+; HttpOnly; SameSite=Lax$/);
  const terms = await fetch(`${server.url}/user/login`, { headers: { cookie: first.cookie } }).then((r) => r.json());
  assert.equal(terms.errors[0].type, "action-required");

  // The nonce may come back hashed, the token may be for our other client id.
  const hashed = createHash("sha256").update(NONCE).digest("hex");
  const again = await post("/auth-apple", {
    code: codeFor(sign(claims({ nonce: hashed, aud: "com.example.tidewold.web" }))),
    nonce: NONCE,
    ...device,
  });
  assert.equal(again.status, 200, JSON.stringify(again.json));
  assert.equal(again.json.user.id, first.json.user.id);
  // Every redemption came with a fresh secret signed by the developer key, for five minutes.
  assert.ok(secrets.length >= 2 && secrets.every((s) => s && s.claims.exp - s.claims.iat === 300));
});

test("forged, expired, foreign, replayed and mismatched sign-ins are refused and logged without secrets", async () => {
  const good = sign(claims({ sub: "never-signed-in" }));
  const forged = good.slice(0, good.lastIndexOf(".") + 1) + sign(claims()).split(".")[2];
  const used = codeFor(sign(claims({ sub: "once-only" })));
  assert.equal((await post("/auth-apple", { code: used, nonce: NONCE, ...device })).status, 201);
  const cases = [
    ["forged", codeFor(forged), NONCE, "bad-signature"],
    ["signed by a stranger", codeFor(sign(claims(), { key: strangerKey.privateKey })), NONCE, "bad-signature"],
    ["RS256 named over an EC key", codeFor(sign(claims(), { alg: "RS256" })), NONCE, "bad-signature"],
    ["no algorithm", codeFor(`${b64({ alg: "none", kid: "issuer-key" })}.${b64(claims())}.`), NONCE, "malformed"],
    ["expired", codeFor(sign(claims({ iat: nowSeconds() - 7200, exp: nowSeconds() - 3600 }))), NONCE, "expired"],
    ["issued ahead", codeFor(sign(claims({ iat: nowSeconds() + 3600 }))), NONCE, "not-yet-valid"],
    ["wrong audience", codeFor(sign(claims({ aud: "com.someone.else" }))), NONCE, "wrong-audience"],
    ["wrong issuer", codeFor(sign(claims({ iss: "https://issuer.example" }))), NONCE, "wrong-issuer"],
    ["another sign-in's nonce", codeFor(sign(claims())), "a-different-nonce", "nonce-mismatch"],
    ["no nonce in the token", codeFor(sign(claims({ nonce: undefined }))), NONCE, "nonce-mismatch"],
    ["a code used before", used, NONCE, "code-refused"],
    ["a code never issued", "made-up-code", NONCE, "code-refused"],
  ];
  for (const [name, code, nonce, reason] of cases) {
    const before = server.log.length;
    const res = await post("/auth-apple", { code, nonce, ...device });
    assert.equal(res.status, 401, name);
    assert.equal(res.json.success, false, name);
    assert.equal(res.setCookie, null, name);
    await new Promise((r) => setTimeout(r, 20));
    const line = server.log.slice(before).map((l) => JSON.parse(l)).find((l) => l.event === "auth-apple-refused");
    assert.equal(line?.detail, reason, name);
  }
  for (const fields of [{ nonce: NONCE }, { code: "some-code" }, { code: "x".repeat(5000), nonce: NONCE }])
    assert.equal((await post("/auth-apple", { ...fields, ...device })).status, 400);
  const text = server.log.join("\n");
  for (const [, code] of cases) assert.ok(!text.includes(code));
  for (const secret of secrets) assert.ok(!secret || !text.includes(JSON.stringify(secret.claims)));
  assert.ok(!text.includes("PRIVATE KEY"));
});
