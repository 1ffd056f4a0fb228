// Engine.IO payloads and Socket.IO packets from untrusted bytes: never a crash, and
// whatever decodes must encode to something that decodes to the same packets.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "online/engineio_packet.h"
#include "online/socketio_packet.h"

namespace {

void Check(bool _ok) {
    if (!_ok) __builtin_trap();
}

void RoundTrip(const twd::SocketIoPacket& _packet) {
    const auto encoded = twd::SocketIo::Encode(_packet);
    twd::SocketIo::Decoder decoder;
    twd::SocketIoPacket back;
    auto result = decoder.AddText(encoded.text, back);
    for (const auto& bytes : encoded.attachments) {
        Check(result == twd::SocketIo::Decoder::Result::Pending);
        result = decoder.AddBinary(bytes, back);
    }
    Check(result == twd::SocketIo::Decoder::Result::Packet);
    Check(back == _packet);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* _data, std::size_t _size) {
    const std::string_view input(reinterpret_cast<const char*>(_data), _size);

    std::vector<twd::EngineIoPacket> packets;
    if (twd::EngineIo::DecodePayload(input, packets)) {
        std::vector<twd::EngineIoPacket> back;
        Check(twd::EngineIo::DecodePayload(twd::EngineIo::EncodePayload(packets), back));
        Check(back == packets);
    }

    // Messages for one Socket.IO connection, split at \x1f; one starting with '!' is bytes.
    twd::SocketIo::Decoder decoder;
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = input.find('\x1f', start);
        const std::string_view message =
            input.substr(start, end == std::string_view::npos ? input.npos : end - start);
        twd::SocketIoPacket packet;
        const auto result = !message.empty() && message[0] == '!'
                                ? decoder.AddBinary(message.substr(1), packet)
                                : decoder.AddText(message, packet);
        if (result == twd::SocketIo::Decoder::Result::Packet) RoundTrip(packet);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return 0;
}
