#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace twd {

// Engine.IO v4 packets, the framing under Socket.IO. A packet is a type and a payload; a
// message's payload is text or bytes. On a WebSocket each packet is one frame (bytes go
// as a binary frame with no type); over HTTP long-polling packets are joined with the
// record separator and bytes travel as "b" plus base64. Nothing here throws: a malformed
// frame or payload is refused with a reason.
enum class EngineIoType : std::uint8_t { Open = 0, Close, Ping, Pong, Message, Upgrade, Noop };

struct EngineIoPacket {
    EngineIoType type = EngineIoType::Message;
    bool binary = false;  // only messages carry bytes
    std::string data;

    static EngineIoPacket Text(EngineIoType _type, std::string _data = {}) {
        return {_type, false, std::move(_data)};
    }
    static EngineIoPacket Bytes(std::string _data) { return {EngineIoType::Message, true, std::move(_data)}; }
    bool operator==(const EngineIoPacket&) const = default;
};

namespace EngineIo {

inline constexpr char kRecordSeparator = '\x1e';

// A WebSocket text frame. Bytes have no text form on a WebSocket and are refused here.
bool DecodeText(std::string_view _frame, EngineIoPacket& _out, std::string* _error = nullptr);
// A WebSocket binary frame is always a message of bytes.
EngineIoPacket DecodeBinary(std::string_view _frame);
// The text frame of a packet that is not bytes (callers send bytes as a binary frame).
std::string EncodeText(const EngineIoPacket& _packet);

// A long-polling body: at least one packet, valid UTF-8, at most _max_packets of them.
bool DecodePayload(std::string_view _body, std::vector<EngineIoPacket>& _out, std::string* _error = nullptr,
                   std::size_t _max_packets = 4096);
std::string EncodePayload(std::span<const EngineIoPacket> _packets);

std::string Base64Encode(std::string_view _bytes);
// Strict: the standard alphabet, padded to a multiple of four, padding only at the end.
bool Base64Decode(std::string_view _text, std::string& _out);
bool IsValidUtf8(std::string_view _text);

}  // namespace EngineIo
}  // namespace twd
