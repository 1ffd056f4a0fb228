/*
 * Tests the checking of signed identity tokens, together with the encodings and the HTTPS fetch it
 * rests on. A test issuer signs tokens with its own RSA key and publishes the public half as a key
 * set. The fixture hands that set to the verifier through a callback, along with a clock the tests
 * move by hand. Each test changes the token, the published keys, the clock or the issuer's
 * reachability, then looks at the verdict and the number of fetches. The last tests cover
 * signature and base64url spellings, and which URLs and servers keys may come from.
 */
#include "server/id_token.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

namespace twd {
namespace {

using Json = nlohmann::json;

// A test issuer: its own RSA key, published as a key set, signing tokens.
struct Issuer {
    explicit Issuer(std::string _kid) : kid(std::move(_kid)), key(EVP_RSA_gen(2048), EVP_PKEY_free) {}

    Json Jwk() const {
        // The null pointer makes OpenSSL allocate the number, so it has to be freed here.
        // BN_bn2bin writes big-endian bytes without leading zeros, the form a key set uses for the
        // modulus and exponent.
        const auto part = [this](const char* _name) {
            BIGNUM* bn = nullptr;
            EVP_PKEY_get_bn_param(key.get(), _name, &bn);
            std::string bytes(static_cast<std::size_t>(BN_num_bytes(bn)), '\0');
            BN_bn2bin(bn, reinterpret_cast<unsigned char*>(bytes.data()));
            BN_free(bn);
            return Base64UrlEncode(bytes);
        };
        return {{"kty", "RSA"},
                {"kid", kid},
                {"use", "sig"},
                {"alg", "RS256"},
                {"n", part(OSSL_PKEY_PARAM_RSA_N)},
                {"e", part(OSSL_PKEY_PARAM_RSA_E)}};
    }

    // An omitted header is a null Json and is replaced by the normal one. A given header is used
    // as it stands, but the signature is still made with RSA and SHA-256, so a test can announce
    // another algorithm or key id.
    std::string Sign(const Json& _claims, const Json& _header = {}) const {
        Json header = _header.is_null() ? Json{{"alg", "RS256"}, {"kid", kid}, {"typ", "JWT"}} : _header;
        const std::string input = Base64UrlEncode(header.dump()) + "." + Base64UrlEncode(_claims.dump());
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        std::size_t length = 0;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key.get());
        // With no output buffer this call only reports the largest signature size. The second call
        // writes the signature and sets the actual length, to which the string is then cut.
        EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(input.data()),
                       input.size());
        std::string signature(length, '\0');
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(input.data()), input.size());
        EVP_MD_CTX_free(ctx);
        signature.resize(length);
        return input + "." + Base64UrlEncode(signature);
    }

    // Goes into both the published key and the default token header, which is how a verifier finds
    // the key for a token.
    std::string kid;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key;
};

// Shares two issuers across the tests and gives each test its own verifier, key set, clock and
// fetch counter. A new verifier per test means no cached keys carry over.
class IdTokenTest : public testing::Test {
protected:
    // Generating RSA keys is slow, so the pair is made once for the suite. The tests sign with
    // these issuers but do not change them.
    static void SetUpTestSuite() {
        first = new Issuer("key-1");
        second = new Issuer("key-2");
    }
    static void TearDownTestSuite() {
        delete first;
        delete second;
    }

    IdTokenTest() {
        rules.issuers = {"https://issuer.test"};
        rules.audiences = {"client-a", "client-b"};
        rules.skew_seconds = 60;
        rules.refresh_seconds = 300;
        published = {{"keys", {first->Jwk()}}};
        // The callbacks capture this and read the fields when called. Tests can therefore change
        // published, reachable or now after construction, and the verifier sees the new values.
        verifier = std::make_unique<IdTokenVerifier>(
            rules,
            [this]() -> std::optional<std::string> {
                // Counted before the reachability check, so a failed attempt also counts as a
                // fetch.
                ++fetches;
                if (!reachable) return std::nullopt;
                return published.dump();
            },
            [this] { return now; });
    }

    // The times are relative to the current clock, so claims built after a test moves now are
    // fresh again.
    Json Claims() const {
        return {{"iss", "https://issuer.test"},
                {"aud", "client-a"},
                {"sub", "1234567890"},
                {"iat", now - 10},
                {"exp", now + 3600}};
    }

    static inline Issuer* first = nullptr;
    static inline Issuer* second = nullptr;
    IdTokenRules rules;
    Json published;
    bool reachable = true;
    int fetches = 0;
    // A fixed time instead of the system clock lets the expiry and refresh limits be tested to the
    // second.
    std::int64_t now = 1'800'000'000;
    std::unique_ptr<IdTokenVerifier> verifier;
};

TEST_F(IdTokenTest, OnlyATokenSignedByAPublishedKeyWithEveryClaimRightIsGood) {
    // Changes one claim, or removes it when given null, and signs the result properly. The altered
    // claim is then the sole reason for a refusal.
    const auto with = [this](const char* _name, const Json& _value) {
        Json claims = Claims();
        if (_value.is_null())
            claims.erase(_name);
        else
            claims[_name] = _value;
        return first->Sign(claims);
    };
    const std::string good = first->Sign(Claims());
    std::string forged = good;
    // Swaps the fifth character of the signature for another letter of the alphabet. The token
    // still decodes, so it must fail as a bad signature and not as malformed.
    forged[good.rfind('.') + 5] = forged[good.rfind('.') + 5] == 'A' ? 'B' : 'A';
    // Another valid token's claims under this token's signature.
    const std::string other = with("sub", "someone-else");
    // Joins the header of good, the payload of other with its leading dot, and the signature of
    // good. Each piece is well formed, but the signature covers different text.
    const std::string payload_swapped = good.substr(0, good.find('.')) +
                                        other.substr(other.find('.'), other.rfind('.') - other.find('.')) +
                                        good.substr(good.rfind('.'));
    struct Case {
        const char* name;
        std::string token;
        TokenCheck check;
    };
    // Several cases sit on the edge of the 60-second skew. An expiry at now - 59 passes and one at
    // now - 60 is expired, while an issue time of now + 60 passes and now + 61 does not. The
    // unpublished key claims the id key-1, so a key is found and the verdict is a bad signature
    // rather than an unknown key.
    const Case cases[] = {
        {"good", good, TokenCheck::Good},
        {"second audience", with("aud", "client-b"), TokenCheck::Good},
        {"audience list", with("aud", Json::array({"other", "client-a"})), TokenCheck::Good},
        {"expired within skew", with("exp", now - 59), TokenCheck::Good},
        {"issued just ahead within skew", with("iat", now + 60), TokenCheck::Good},
        {"forged signature", forged, TokenCheck::BadSignature},
        {"payload of another token", payload_swapped, TokenCheck::BadSignature},
        {"signed by an unpublished key", second->Sign(Claims(), {{"alg", "RS256"}, {"kid", "key-1"}}),
         TokenCheck::BadSignature},
        {"expired", with("exp", now - 60), TokenCheck::Expired},
        {"issued in the future", with("iat", now + 61), TokenCheck::NotYetValid},
        {"not valid yet", with("nbf", now + 120), TokenCheck::NotYetValid},
        {"wrong audience", with("aud", "client-c"), TokenCheck::WrongAudience},
        {"no audience", with("aud", nullptr), TokenCheck::WrongAudience},
        {"wrong issuer", with("iss", "https://elsewhere.test"), TokenCheck::WrongIssuer},
        {"issuer not a string", with("iss", 5), TokenCheck::WrongIssuer},
        {"no expiry", with("exp", nullptr), TokenCheck::Malformed},
        {"expiry as text", with("exp", "2100000000"), TokenCheck::Malformed},
        {"no issue time", with("iat", nullptr), TokenCheck::Malformed},
        {"empty subject", with("sub", ""), TokenCheck::NoSubject},
        {"subject not a string", with("sub", 42), TokenCheck::NoSubject},
        {"symmetric algorithm", first->Sign(Claims(), {{"alg", "HS256"}, {"kid", "key-1"}}),
         TokenCheck::Malformed},
        {"no algorithm", first->Sign(Claims(), {{"alg", "none"}, {"kid", "key-1"}}), TokenCheck::Malformed},
        {"no key id", first->Sign(Claims(), {{"alg", "RS256"}}), TokenCheck::Malformed},
        {"unsigned", good.substr(0, good.rfind('.') + 1), TokenCheck::Malformed},
        {"two parts", good.substr(0, good.rfind('.')), TokenCheck::Malformed},
        {"four parts", good + ".e30", TokenCheck::Malformed},
        {"padded", good + "=", TokenCheck::Malformed},
        {"standard base64", "+" + good.substr(1), TokenCheck::Malformed},
        {"header not JSON", Base64UrlEncode("{not json") + good.substr(good.find('.')),
         TokenCheck::Malformed},
        {"header an array", Base64UrlEncode("[]") + good.substr(good.find('.')), TokenCheck::Malformed},
        {"empty", "", TokenCheck::Malformed},
    };
    for (const auto& c : cases) {
        const VerifiedToken result = verifier->Verify(c.token);
        // Comparing names instead of enum values makes a failure print a readable verdict. The
        // string on one side makes it a comparison of text.
        EXPECT_EQ(TokenCheckName(result.check), std::string(TokenCheckName(c.check))) << c.name;
        if (c.check == TokenCheck::Good) {
            EXPECT_EQ(result.subject, "1234567890") << c.name;
        } else {
            // A refused token must not give away a subject, even where its payload holds one.
            EXPECT_EQ(result.subject, "") << c.name;
        }
    }
    // Every case was checked against the one key set, fetched once.
    EXPECT_EQ(fetches, 1);
}

TEST_F(IdTokenTest, AnUnknownKeyIdFetchesTheKeysOnceAndNoMoreOftenThanAllowed) {
    EXPECT_EQ(verifier->Verify(first->Sign(Claims())).check, TokenCheck::Good);
    EXPECT_EQ(fetches, 1);
    // The issuer rolls its keys: the first token with the new id fetches them.
    now += rules.refresh_seconds;
    // The old key stays published beside the new one, so tokens from both issuers pass without
    // another fetch.
    published["keys"].push_back(second->Jwk());
    EXPECT_EQ(verifier->Verify(second->Sign(Claims())).check, TokenCheck::Good);
    EXPECT_EQ(fetches, 2);
    EXPECT_EQ(verifier->Verify(first->Sign(Claims())).check, TokenCheck::Good);
    EXPECT_EQ(verifier->Verify(second->Sign(Claims())).check, TokenCheck::Good);
    EXPECT_EQ(fetches, 2);
    // Made-up key ids cannot make it fetch again and again.
    Issuer& stranger = *second;
    // The signing key is a published one, but lookup goes by the id in the header, so the result
    // is an unknown key.
    const Json header = {{"alg", "RS256"}, {"kid", "made-up"}};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(verifier->Verify(stranger.Sign(Claims(), header)).check, TokenCheck::UnknownKey);
    EXPECT_EQ(fetches, 2);
    // Once the refresh interval has passed, one more fetch is allowed. It does not bring the
    // made-up id, so the verdict stays the same.
    now += rules.refresh_seconds;
    EXPECT_EQ(verifier->Verify(stranger.Sign(Claims(), header)).check, TokenCheck::UnknownKey);
    EXPECT_EQ(fetches, 3);
}

TEST_F(IdTokenTest, KeysThatCannotBeFetchedRefuseAndAreTriedAgainLater) {
    reachable = false;
    EXPECT_EQ(verifier->Verify(first->Sign(Claims())).check, TokenCheck::KeysUnavailable);
    // The failed attempt starts the waiting time too: this second token is refused without another
    // fetch.
    EXPECT_EQ(verifier->Verify(first->Sign(Claims())).check, TokenCheck::KeysUnavailable);
    EXPECT_EQ(fetches, 1);
    reachable = true;
    now += rules.refresh_seconds;
    EXPECT_EQ(verifier->Verify(first->Sign(Claims())).check, TokenCheck::Good);
    EXPECT_EQ(fetches, 2);
    // Old keys are fetched again when due, and kept if the issuer does not answer.
    reachable = false;
    // The clock passes the age limit of the stored keys, which makes a fetch due. That fetch fails
    // but is counted, and the key already held still verifies the token.
    now += rules.keys_max_age;
    EXPECT_EQ(verifier->Verify(first->Sign(Claims())).check, TokenCheck::Good);
    EXPECT_EQ(fetches, 3);
}

TEST_F(IdTokenTest, WeakOrUnusableKeysInTheSetAreIgnored) {
    Json weak = second->Jwk();
    weak["kid"] = "weak";
    weak["n"] = Base64UrlEncode(std::string(64, '\x7f'));  // 512 bits
    // This entry keeps the id key-2 and the right key material; the stated use alone rules it out.
    Json for_encryption = second->Jwk();
    for_encryption["use"] = "enc";
    // The usable key comes last, so an unusable entry, even one that is not an object, must be
    // skipped without dropping the rest of the set.
    published = {{"keys", {weak, for_encryption, "junk", first->Jwk()}}};
    EXPECT_EQ(verifier->Verify(first->Sign(Claims())).check, TokenCheck::Good);
    // An unknown key, not a bad signature, shows that the short key was not taken into the set at
    // all.
    EXPECT_EQ(verifier->Verify(second->Sign(Claims(), {{"alg", "RS256"}, {"kid", "weak"}})).check,
              TokenCheck::UnknownKey);
    EXPECT_EQ(verifier->Verify(second->Sign(Claims())).check, TokenCheck::UnknownKey);
}

TEST(Es256Signature, RawAndDerSpellTheSameNumbers) {
    // r with a high first bit needs a leading zero in DER; s with leading zero bytes loses them.
    std::string raw(64, '\0');
    raw[0] = static_cast<char>(0x80);
    raw[31] = 1;
    raw[63] = 7;
    const auto der = Es256RawToDer(raw);
    ASSERT_TRUE(der);
    // The length 0x26 is 38: two header bytes plus 33 for r, and two plus 1 for s. The literals
    // carry explicit sizes where needed because an embedded zero byte would otherwise end the
    // string early.
    EXPECT_EQ(*der, std::string("\x30\x26\x02\x21\x00\x80", 6) + std::string(30, '\0') + "\x01" +
                        std::string("\x02\x01\x07", 3));
    // The way back must drop the extra zero from r and pad s from one byte to 32.
    EXPECT_EQ(Es256DerToRaw(*der), raw);
    // The raw form is exactly 64 bytes, so 63 and 65 are both refused.
    EXPECT_FALSE(Es256RawToDer(raw.substr(1)));
    EXPECT_FALSE(Es256RawToDer(raw + "x"));
    EXPECT_FALSE(Es256DerToRaw(*der + "x"));
    EXPECT_FALSE(Es256DerToRaw("not der"));
}

TEST(Base64Url, DecodesOnlyTheOneStrictSpelling) {
    EXPECT_EQ(Base64UrlDecode(""), std::string());
    EXPECT_EQ(Base64UrlDecode("Zm9v"), std::string("foo"));
    EXPECT_EQ(Base64UrlDecode("Zm8"), std::string("fo"));
    EXPECT_EQ(Base64UrlDecode("Zg"), std::string("f"));
    // The characters - and _ stand for 62 and 63, where standard base64 has + and /.
    EXPECT_EQ(Base64UrlDecode("-_8"), std::string("\xfb\xff"));
    // "Z" holds only six bits, too few for a byte. "Zh" and "Zm9" have nonzero bits left over
    // after the last byte, unlike "Zg" and "Zm8", so accepting them would give one value two
    // spellings.
    for (const char* bad : {"Zg==", "Zm9v=", "Z", "Zh", "Zm9", "+/8", "Zm 9v", "Zm9v\n"})
        EXPECT_FALSE(Base64UrlDecode(bad)) << bad;
}

TEST(HttpGet, FetchesPlainHttpOnlyFromLoopback) {
    EXPECT_TRUE(FetchableUrl("https://keys.example/certs"));
    EXPECT_TRUE(FetchableUrl("http://127.0.0.1:8123/jwks"));
    EXPECT_TRUE(FetchableUrl("http://[::1]:8123/jwks"));
    EXPECT_FALSE(FetchableUrl("http://keys.example/certs"));
    EXPECT_FALSE(FetchableUrl("ftp://keys.example/certs"));
    EXPECT_FALSE(FetchableUrl("https://user@keys.example/certs"));
    std::string error;
    // A URL that may not be fetched must fail with a reason in error, not just an empty result.
    EXPECT_FALSE(HttpGet("http://keys.example/certs", 1000, error));
    EXPECT_FALSE(error.empty());
}

// A TLS server on loopback whose certificate no authority signed: the keys must not be
// taken from it.
TEST(HttpGet, RefusesAnHttpsServerItCannotVerify) {
    namespace asio = boost::asio;
    // A certificate that signs itself, made here.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    ASSERT_TRUE(key && cert);
    // The field counts from zero, so 2 means an X.509 version 3 certificate.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from a minute ago until an hour ahead, so the dates cannot be what makes verification
    // fail.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // With the issuer equal to the subject and its own key signing, the certificate vouches for
    // itself. Signing comes after the other fields are set because the signature covers them.
    X509_set_issuer_name(cert.get(), name);
    ASSERT_GT(X509_sign(cert.get(), key.get(), EVP_sha256()), 0);
    asio::io_context io;
    asio::ssl::context tls(asio::ssl::context::tls_server);
    ASSERT_EQ(SSL_CTX_use_certificate(tls.native_handle(), cert.get()), 1);
    ASSERT_EQ(SSL_CTX_use_PrivateKey(tls.native_handle(), key.get()), 1);
    // Port 0 lets the system choose a free one, read back below. The acceptor listens from here
    // on, so the client can connect even before the server thread reaches accept.
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    const auto port = acceptor.local_endpoint().port();
    // Serves a single connection with blocking calls, so io needs no run loop. The handshake is
    // expected to fail when the client turns the certificate down, and its error is ignored
    // because the verdict is checked on the client side.
    std::thread server([&] {
        asio::ssl::stream<asio::ip::tcp::socket> stream(io, tls);
        boost::system::error_code ignored;
        acceptor.accept(stream.lowest_layer(), ignored);
        stream.handshake(asio::ssl::stream_base::server, ignored);
    });
    std::string error;
    EXPECT_FALSE(HttpGet("https://127.0.0.1:" + std::to_string(port) + "/certs", 1000, error));
    // The text tells a failed certificate check from a timeout or a refused connection, which
    // would also return nothing.
    EXPECT_NE(error.find("certificate verify failed"), std::string::npos) << error;
    // The thread uses the acceptor, tls and io by reference, so it must finish before they are
    // destroyed. Destroying a thread that was not joined would also end the program.
    server.join();
}

}  // namespace
}  // namespace twd
