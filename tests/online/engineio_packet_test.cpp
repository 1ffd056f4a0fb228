/*
 * Checks the Engine.IO packet format in both directions, as single text frames and as polling
 * bodies that join several packets. A text packet is a type digit followed by its data; in a
 * polling body, bytes travel as "b" and base64, and \x1e separates the packets. Valid input must
 * survive a round trip, and malformed input must be refused with a reason.
 */
#include "online/engineio_packet.h"

#include <gtest/gtest.h>

namespace twd {
namespace {

using Type = EngineIoType;

TEST(EngineIoPacket, TextFramesDecodeToTypeAndData) {
    struct Case {
        std::string frame;
        Type type;
        std::string data;
    };
    const Case cases[] = {
        {"0{\"sid\":\"a\"}", Type::Open, "{\"sid\":\"a\"}"},
        {"1", Type::Close, ""},
        {"2probe", Type::Ping, "probe"},
        {"3", Type::Pong, ""},
        {"4hello \xc3\xa9", Type::Message, "hello \xc3\xa9"},
        {"5", Type::Upgrade, ""},
        {"6", Type::Noop, ""},
    };
    for (const auto& c : cases) {
        EngineIoPacket packet;
        ASSERT_TRUE(EngineIo::DecodeText(c.frame, packet)) << c.frame;
        EXPECT_EQ(packet.type, c.type) << c.frame;
        EXPECT_FALSE(packet.binary);
        EXPECT_EQ(packet.data, c.data);
        // Encoding must give back the same frame, so neither direction can drift alone.
        EXPECT_EQ(EngineIo::EncodeText(packet), c.frame);
    }
}

TEST(EngineIoPacket, MalformedTextFramesAreRefusedWithAReason) {
    // "7" is one past the last type, and "/" is the character just before "0". "b" belongs to
    // polling bodies, not to text frames. The zero byte needs an explicit length, or the string
    // would be empty.
    for (const std::string& frame :
         std::vector<std::string>{"", "7", "abc", "b", "/", std::string("\0", 1)}) {
        EngineIoPacket packet;
        std::string error;
        EXPECT_FALSE(EngineIo::DecodeText(frame, packet, &error)) << frame;
        EXPECT_FALSE(error.empty());
    }
}

TEST(EngineIoPacket, PollingPayloadsJoinPacketsAndCarryBytesAsBase64) {
    const std::vector<EngineIoPacket> packets = {
        EngineIoPacket::Text(Type::Message, "hello"),
        EngineIoPacket::Bytes(std::string("\x01\x02\x03\x04", 4)),
        EngineIoPacket::Text(Type::Ping),
        EngineIoPacket::Bytes(""),
        EngineIoPacket::Text(Type::Message, ""),
    };
    const std::string body = EngineIo::EncodePayload(packets);
    // The literals are split after \x1e because a hex escape takes in every hex digit that
    // follows: "\x1eb" would be read as one longer escape.
    EXPECT_EQ(body,
              "4hello\x1e"
              "bAQIDBA==\x1e"
              "2\x1e"
              "b\x1e"
              "4");
    std::vector<EngineIoPacket> back;
    ASSERT_TRUE(EngineIo::DecodePayload(body, back));
    // The empty binary packet and the empty message both carry no data, so only the leading "b" or
    // "4" keeps them apart.
    EXPECT_EQ(back, packets);
}

TEST(EngineIoPacket, MalformedPayloadsAreRefused) {
    struct Case {
        std::string body;
        const char* why;
    };
    const Case cases[] = {
        {"", "empty body"},
        {"4a\x1e", "empty last packet"},
        {"\x1e"
         "4a",
         "empty first packet"},
        {"4a\x1e\x1e"
         "4b",
         "empty packet between"},
        {"abc", "unknown type"},
        {"4ok\x1e"
         "9",
         "unknown type after a good one"},
        {"bAQIDB", "base64 not a multiple of four"},
        {"bAQ=D", "padding in the middle"},
        {"b====", "padding only"},
        {"bAQI*", "character outside the alphabet"},
        {"4\xff\xfe", "not UTF-8"},
        {"4\xc0\xaf", "overlong UTF-8"},
        {"4\xed\xa0\x80", "UTF-8 surrogate"},
    };
    for (const auto& c : cases) {
        std::vector<EngineIoPacket> out;
        std::string error;
        // One bad packet refuses the whole body, even when a good one came first. The why text
        // only labels a failure and is not compared with the error.
        EXPECT_FALSE(EngineIo::DecodePayload(c.body, out, &error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
}

TEST(EngineIoPacket, PayloadsHoldABoundedNumberOfPackets) {
    std::string body = "3";
    for (int i = 0; i < 9; ++i)
        body +=
            "\x1e"
            "3";
    std::vector<EngineIoPacket> out;
    // The body holds 1 + 9 = 10 packets and the limit is inclusive, so ten pass and an eleventh is
    // refused.
    EXPECT_TRUE(EngineIo::DecodePayload(body, out, nullptr, 10));
    EXPECT_EQ(out.size(), 10u);
    EXPECT_FALSE(EngineIo::DecodePayload(body + "\x1e"
                                                "3",
                                         out, nullptr, 10));
}

TEST(EngineIoPacket, Base64RoundTripsEveryLength) {
    std::string bytes;
    for (int n = 0; n < 40; ++n) {
        std::string back;
        // The check comes before the append, so lengths 0 to 39 are covered, with none, one and
        // two padding characters.
        ASSERT_TRUE(EngineIo::Base64Decode(EngineIo::Base64Encode(bytes), back));
        EXPECT_EQ(back, bytes);
        // Only the low eight bits are kept, which mixes high and low bytes: 200, 237, then 274 -
        // 256 = 18.
        bytes += static_cast<char>(n * 37 + 200);
    }
    EXPECT_EQ(EngineIo::Base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(EngineIo::Base64Encode("fo"), "Zm8=");
}

}  // namespace
}  // namespace twd
