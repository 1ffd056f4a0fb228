#pragma once
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace twd {

// Socket.IO v5 packets, carried in Engine.IO messages:
//   <type>[<attachments>-][<namespace>,][<ack id>][<JSON payload>]
// followed, for the binary kinds, by one Engine.IO binary message per attachment. In the
// payload each attachment stands as {"_placeholder":true,"num":n}; in memory it is a JSON
// binary value in its place, so handlers see bytes where the sender put bytes.
enum class SocketIoType : std::uint8_t {
    Connect = 0,
    Disconnect,
    Event,
    Ack,
    ConnectError,
    BinaryEvent,
    BinaryAck
};

struct SocketIoPacket {
    using Json = nlohmann::ordered_json;

    SocketIoType type = SocketIoType::Event;
    std::string nsp = "/";
    std::optional<std::uint64_t> id;
    Json data;  // null when the packet has no payload

    bool operator==(const SocketIoPacket&) const = default;
};

namespace SocketIo {

using Json = SocketIoPacket::Json;

// The largest ack id a JavaScript peer keeps exact.
inline constexpr std::uint64_t kMaxAckId = (std::uint64_t{1} << 53) - 1;

struct Limits {
    std::size_t max_attachments = 64;
    std::size_t max_attachment_bytes = 4'000'000;  // all attachments of one packet together
    int max_depth = 64;                            // nesting of arrays and objects in the payload
};

// The text message and the attachments, in order, that make up one packet. Event and ack
// packets whose payload holds bytes become their binary kinds.
struct Encoded {
    std::string text;
    std::vector<std::string> attachments;
};
Encoded Encode(const SocketIoPacket& _packet);

// An event's payload: the name followed by its arguments.
Json EventPayload(std::string_view _name, const Json& _args);
// Bytes as a payload value.
Json Bytes(std::string_view _bytes);
bool HasBinary(const Json& _value);

// Reassembles packets from Engine.IO messages, one at a time. A binary event or ack comes
// out as a plain Event or Ack with its bytes in place. After an error the decoder is
// reset; the connection that sent the message should be closed.
class Decoder {
public:
    enum class Result { Packet, Pending, Error };

    explicit Decoder(Limits _limits = {}) : limits(_limits) {}

    Result AddText(std::string_view _text, SocketIoPacket& _out, std::string* _error = nullptr);
    Result AddBinary(std::string_view _bytes, SocketIoPacket& _out, std::string* _error = nullptr);
    bool Waiting() const { return pending.has_value(); }

private:
    Result Fail(std::string* _error, const char* _reason);
    Result Finish(SocketIoPacket& _out, std::string* _error);

    Limits limits;
    std::optional<SocketIoPacket> pending;
    std::size_t expected = 0;
    std::size_t received_bytes = 0;
    std::vector<std::string> attachments;
};

}  // namespace SocketIo
}  // namespace twd
