/*
 * Exercises the Socket.IO packet codec in both directions: frames go through a SocketIo::Decoder
 * into a SocketIoPacket, and SocketIo::Encode turns a packet back into text plus attachments. The
 * decoder holds state between calls: a header that announces attachments returns Pending, and the
 * binary frames after it either complete the packet or end in Error. Encoded text is compared
 * character by character, so key order, commas and attachment numbers all count. The refusal tests
 * also check that a decoder can be used again after an error.
 */
#include "online/socketio_packet.h"

#include <gtest/gtest.h>

namespace twd {
namespace {

using Type = SocketIoType;
using Json = SocketIo::Json;

// Takes a fresh decoder for each text, so no half-received packet carries over. The check is
// EXPECT because the fatal ASSERT form cannot be used in a function that returns a value.
SocketIoPacket DecodeOne(std::string_view _text) {
    SocketIo::Decoder decoder;
    SocketIoPacket packet;
    std::string error;
    EXPECT_EQ(decoder.AddText(_text, packet, &error), SocketIo::Decoder::Result::Packet)
        << _text << ": " << error;
    return packet;
}

TEST(SocketIoPacket, TextPacketsDecodeAndEncodeBackUnchanged) {
    struct Case {
        std::string text;
        Type type;
        std::string nsp;
        std::optional<std::uint64_t> id;
    };
    // Digits after the type and namespace are the ack id: 2456[...] is type 2 with id 456, and
    // 3/a,0[] has id 0, which must stay distinct from having no id. The last row is type 2
    // followed by 9007199254740991, the largest id accepted.
    const Case cases[] = {
        {"0", Type::Connect, "/", {}},
        {"0{\"token\":\"123\"}", Type::Connect, "/", {}},
        {"0/custom,", Type::Connect, "/custom", {}},
        {"0/custom,{\"token\":\"abc\"}", Type::Connect, "/custom", {}},
        {"1", Type::Disconnect, "/", {}},
        {"1/custom,", Type::Disconnect, "/custom", {}},
        {"2[\"message\",1,\"2\",{\"3\":[true]}]", Type::Event, "/", {}},
        {"2456[\"message-with-ack\",1]", Type::Event, "/", 456},
        {"2/custom,12[\"x\"]", Type::Event, "/custom", 12},
        {"3456[1,\"2\",{\"3\":[false]}]", Type::Ack, "/", 456},
        {"3/a,0[]", Type::Ack, "/a", 0},
        {"4{\"message\":\"Invalid namespace\"}", Type::ConnectError, "/", {}},
        {"4/random,\"nope\"", Type::ConnectError, "/random", {}},
        {"29007199254740991[\"big\"]", Type::Event, "/", SocketIo::kMaxAckId},
    };
    for (const auto& c : cases) {
        const SocketIoPacket packet = DecodeOne(c.text);
        EXPECT_EQ(packet.type, c.type) << c.text;
        EXPECT_EQ(packet.nsp, c.nsp) << c.text;
        EXPECT_EQ(packet.id, c.id) << c.text;
        const auto encoded = SocketIo::Encode(packet);
        // A namespace's trailing comma is written even where the sender left it off.
        std::string expected = c.text;
        if (packet.nsp != "/" && expected.find(',') == std::string::npos) expected += ',';
        EXPECT_EQ(encoded.text, expected);
        EXPECT_TRUE(encoded.attachments.empty());
    }
}

TEST(SocketIoPacket, NamespaceWithoutCommaEndsThePacket) {
    // With no comma the namespace runs to the end of the text, which leaves the payload null
    // rather than an empty object.
    const SocketIoPacket packet = DecodeOne("0/random");
    EXPECT_EQ(packet.nsp, "/random");
    EXPECT_TRUE(packet.data.is_null());
}

TEST(SocketIoPacket, MalformedPacketsAreRefusedWithAReason) {
    // Each text must fail in AddText itself; Pending would not do, which matters for the rows of
    // type 5. There 565- reads as type 5 with 65 attachments. 29007199254740992 holds an id just
    // one above the largest accepted in the table of good packets, so the two rows pin the limit
    // from both sides.
    const char* cases[] = {
        "",
        "7",
        "abc",
        "2{}",  // an event's payload is an array
        "2",    // an event without a name
        "2[]",
        "2[1]",                          // names are text
        "2[\"connect\"]",                // names the client library keeps
        "2abc[\"message-with-ack\",1]",  // not an ack id, not JSON
        "2[\"a\"",                       // broken JSON
        "2[\"a\"] trailing",
        "212345678901234567[\"a\"]",  // ack id too long
        "29007199254740992[\"a\"]",   // ack id past what a peer keeps exact
        "0[]",                        // connect carries an object
        "1{}",                        // disconnect carries nothing
        "3{}",                        // an ack's payload is an array
        "3",
        "4[1]",      // a connect error carries an object or text
        "5[\"a\"]",  // binary kinds count their attachments
        "5x-[\"a\"]",
        "51[\"a\"]",
        "565-[\"a\"]",  // more attachments than allowed
        "2[\"\xff\"]",  // not UTF-8
    };
    for (const char* text : cases) {
        SocketIo::Decoder decoder;
        SocketIoPacket packet;
        std::string error;
        EXPECT_EQ(decoder.AddText(text, packet, &error), SocketIo::Decoder::Result::Error) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(SocketIoPacket, DeepNestingIsRefusedBeforeParsing) {
    SocketIo::Decoder decoder;
    SocketIoPacket packet;
    // Every opening bracket has its closing one, so the text is well-formed JSON and its depth is
    // the ground for refusing it.
    std::string deep = "2[\"a\"," + std::string(200000, '[') + std::string(200000, ']') + "]";
    // The same decoder takes the next text, so this refusal must leave it ready for a new packet.
    EXPECT_EQ(decoder.AddText(deep, packet), SocketIo::Decoder::Result::Error);
    // Brackets inside strings are text, not nesting.
    EXPECT_EQ(decoder.AddText("2[\"" + std::string(500, '[') + "\"]", packet),
              SocketIo::Decoder::Result::Packet);
}

TEST(SocketIoPacket, AttachmentsAreReassembledInPlaceOfTheirPlaceholders) {
    SocketIo::Decoder decoder;
    SocketIoPacket packet;
    using R = SocketIo::Decoder::Result;
    // The header reads as type 5, two attachments, namespace /custom, ack id 789. The payload
    // names attachment 1 before attachment 0, so filling placeholders by their place in the
    // payload instead of by num would swap the two.
    ASSERT_EQ(decoder.AddText("52-/custom,789[\"message\",{\"_placeholder\":true,\"num\":1},"
                              "{\"k\":{\"_placeholder\":true,\"num\":0}}]",
                              packet),
              R::Pending);
    EXPECT_TRUE(decoder.Waiting());
    // One attachment is still outstanding after this frame, hence Pending; the next frame meets
    // the announced count and yields the packet.
    ASSERT_EQ(decoder.AddBinary(std::string("\x01\x02\x03", 3), packet), R::Pending);
    ASSERT_EQ(decoder.AddBinary(std::string("\x04\x05\x06", 3), packet), R::Packet);
    EXPECT_FALSE(decoder.Waiting());
    // The binary kind exists on the wire only: with its bytes in place, the packet has the same
    // type as a plain event.
    EXPECT_EQ(packet.type, Type::Event);
    EXPECT_EQ(packet.nsp, "/custom");
    EXPECT_EQ(packet.id, 789u);
    EXPECT_EQ(packet.data[1], SocketIo::Bytes(std::string("\x04\x05\x06", 3)));
    EXPECT_EQ(packet.data[2]["k"], SocketIo::Bytes(std::string("\x01\x02\x03", 3)));

    // Encoding numbers the attachments in the order the payload holds them.
    const auto encoded = SocketIo::Encode(packet);
    // The numbers differ from the text received: data[1] comes first in the payload, so it becomes
    // num 0 and its bytes 04 05 06 become attachments[0].
    EXPECT_EQ(encoded.text,
              "52-/custom,789[\"message\",{\"_placeholder\":true,\"num\":0},"
              "{\"k\":{\"_placeholder\":true,\"num\":1}}]");
    ASSERT_EQ(encoded.attachments.size(), 2u);
    EXPECT_EQ(encoded.attachments[0], std::string("\x04\x05\x06", 3));
    EXPECT_EQ(encoded.attachments[1], std::string("\x01\x02\x03", 3));
}

TEST(SocketIoPacket, AcksWithBytesBecomeBinaryAcks) {
    // The caller sets a plain Ack and Encode picks the binary kind because the payload holds
    // bytes. The result 61-7 is type 6, one attachment, ack id 7, with the default namespace left
    // out.
    SocketIoPacket ack{Type::Ack, "/", 7, Json::array({SocketIo::Bytes("ab"), 3})};
    const auto encoded = SocketIo::Encode(ack);
    EXPECT_EQ(encoded.text, "61-7[{\"_placeholder\":true,\"num\":0},3]");
    SocketIo::Decoder decoder;
    SocketIoPacket back;
    ASSERT_EQ(decoder.AddText(encoded.text, back), SocketIo::Decoder::Result::Pending);
    ASSERT_EQ(decoder.AddBinary(encoded.attachments[0], back), SocketIo::Decoder::Result::Packet);
    EXPECT_EQ(back, ack);
}

TEST(SocketIoPacket, BrokenAttachmentSequencesAreRefused) {
    using R = SocketIo::Decoder::Result;
    struct Case {
        // Null when the sequence opens with bytes and no header is sent.
        const char* header;
        std::vector<std::string> then;  // "T:" text, otherwise bytes
        const char* why;
    };
    // With one attachment announced, 0 is the only valid num, so 1 is already past the end. The
    // two frames of the last row add up to 4000001 bytes.
    const Case cases[] = {
        {"51-[\"a\",{\"_placeholder\":true,\"num\":1}]", {"x"}, "placeholder past the attachments"},
        {"51-[\"a\",{\"_placeholder\":true,\"num\":-1}]", {"x"}, "negative placeholder"},
        {"51-[\"a\",{\"_placeholder\":true,\"num\":0.5}]", {"x"}, "fractional placeholder"},
        {"51-[\"a\",{\"_placeholder\":true}]", {"x"}, "placeholder without a number"},
        {"52-[\"a\"]", {"x", "T:2[\"b\"]"}, "text while attachments are awaited"},
        {nullptr, {"x"}, "bytes with no packet awaiting them"},
        {"52-[\"a\"]", {std::string(3'000'000, 'x'), std::string(1'000'001, 'y')}, "attachments too large"},
    };
    for (const auto& c : cases) {
        SocketIo::Decoder decoder;
        SocketIoPacket packet;
        // Starts as Pending so that a sequence that never reaches a verdict fails the check after
        // the loop.
        R last = R::Pending;
        if (c.header) {
            // Even a header with an impossible placeholder gives Pending, as the refusal comes
            // once its bytes arrive.
            ASSERT_EQ(decoder.AddText(c.header, packet), R::Pending) << c.why;
        }
        for (const auto& m : c.then) {
            last = m.starts_with("T:") ? decoder.AddText(m.substr(2), packet) : decoder.AddBinary(m, packet);
            // Stops at the first verdict, so last holds that one and no further frame reaches the
            // decoder.
            if (last != R::Pending) break;
        }
        EXPECT_EQ(last, R::Error) << c.why;
        // The error must drop the half-received packet: a decoder still waiting would refuse the
        // next text as an interruption.
        EXPECT_FALSE(decoder.Waiting()) << c.why;
        // The decoder starts afresh after an error.
        EXPECT_EQ(decoder.AddText("2[\"ok\"]", packet), R::Packet) << c.why;
    }
}

TEST(SocketIoPacket, TextPlaceholdersInAPlainEventStayObjects) {
    // Type 2 announces no attachments, so an object shaped like a placeholder is ordinary data and
    // must not be replaced.
    const SocketIoPacket packet = DecodeOne("2[\"a\",{\"_placeholder\":true,\"num\":0}]");
    EXPECT_TRUE(packet.data[1].is_object());
}

TEST(SocketIoPacket, BrokenUtf8FromOurOwnCodeIsRepairedNotThrown) {
    // The byte ff occurs nowhere in UTF-8, and nlohmann's dump throws on it by default. Encode
    // writes U+FFFD in its place, bytes ef bf bd, whereas the decoder refuses the same byte when a
    // peer sends it.
    SocketIoPacket event{
        Type::Event, "/", {}, SocketIo::EventPayload("m", Json::array({std::string("a\xff")}))};
    EXPECT_EQ(SocketIo::Encode(event).text, "2[\"m\",\"a\xef\xbf\xbd\"]");
}

}  // namespace
}  // namespace twd
