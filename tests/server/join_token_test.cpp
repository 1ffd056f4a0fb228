/*
 * Checks that a join token gives back the claims it was issued with when verified under the same
 * secret, and that a damaged token, a different secret or an empty one yields no claims.
 */
#include "server/join_token.h"

#include <gtest/gtest.h>

namespace twd {
namespace {

TEST(JoinToken, CarriesItsClaimsUntilItExpires) {
    const std::string secret = JoinSecretGenerate();
    const std::string token = JoinTokenIssue(secret, 17, 4242, 1000);
    EXPECT_EQ(token.find(':'), std::string::npos);
    // The expiry second itself still counts: a token issued to expire at 1000 verifies at 1000 and
    // is refused at 1001.
    const auto claims = JoinTokenVerify(secret, token, 1000);
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->user_id, 17);
    EXPECT_EQ(claims->match_id, 4242);
    EXPECT_EQ(claims->expires, 1000);
    EXPECT_FALSE(claims->nonce.empty());
    EXPECT_FALSE(JoinTokenVerify(secret, token, 1001));
    // Two tokens for the same seat still differ, so a room can tell a replay.
    EXPECT_NE(JoinTokenVerify(secret, JoinTokenIssue(secret, 17, 4242, 1000), 0)->nonce, claims->nonce);
}

TEST(JoinToken, RefusesForgedAndDamagedTokens) {
    const std::string secret = JoinSecretGenerate();
    const std::string token = JoinTokenIssue(secret, 1, 2, 100);
    std::string flipped = token;
    // Picking between two letters guarantees the character really changes, whatever the random
    // token holds there.
    flipped[3] = flipped[3] == 'A' ? 'B' : 'A';
    for (const std::string& bad : {flipped, token + "x", token.substr(0, token.find('.')), std::string(),
                                   std::string("."), token + ".x"})
        EXPECT_FALSE(JoinTokenVerify(secret, bad, 0)) << bad;
    EXPECT_FALSE(JoinTokenVerify(JoinSecretGenerate(), token, 0));
    EXPECT_FALSE(JoinTokenVerify("", token, 0));
}

}  // namespace
}  // namespace twd
