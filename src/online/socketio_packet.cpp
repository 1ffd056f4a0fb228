/*
 * Turns Socket.IO packets into text plus binary attachments, and back. Encoding lifts each binary
 * value out of the JSON payload and leaves a numbered placeholder; decoding reads the text header
 * field by field, checks the payload against the packet type and holds the packet until the
 * announced number of binary messages has come. `AddText` starts a packet, `AddBinary` feeds it,
 * and both end in `Finish`, which puts the bytes back. Every refusal in the decoder goes through
 * `Fail`, which drops the half-built packet so that the next text message starts afresh.
 */
#include "online/socketio_packet.h"

#include <array>

namespace twd::SocketIo {

namespace {

// Names the client library keeps for itself; an event may not use them.
constexpr std::array<std::string_view, 6> kReservedEvents = {
    "connect", "connect_error", "disconnect", "disconnecting", "newListener", "removeListener"};

bool IsDigit(char _c) {
    return _c >= '0' && _c <= '9';
}

bool IsBinaryKind(SocketIoType _type) {
    return _type == SocketIoType::BinaryEvent || _type == SocketIoType::BinaryAck;
}

// Deep nesting is refused before parsing, so no later walk can run out of stack.
bool NestingWithin(std::string_view _text, int _max_depth) {
    // Brackets inside strings must not count, so quotes and escapes are followed too: ["[["] has
    // depth 1. Mismatched closers are not judged here; the JSON parser that runs next refuses
    // them.
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : _text) {
        if (in_string) {
            // Whatever follows a backslash is skipped, so an escaped quote does not end the string
            // and an escaped backslash does not escape the quote after it.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > _max_depth) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// A packet without a payload arrives here as null, which suits Connect and Disconnect but no other
// type. Reserved names are refused so that a peer's event cannot pass for the client's own
// "connect" or "disconnect" notice.
bool PayloadFits(SocketIoType _type, const Json& _data) {
    switch (_type) {
        case SocketIoType::Connect:
            return _data.is_null() || _data.is_object();
        case SocketIoType::Disconnect:
            return _data.is_null();
        case SocketIoType::ConnectError:
            return _data.is_object() || _data.is_string();
        case SocketIoType::Event:
        case SocketIoType::BinaryEvent: {
            // The order matters: element 0 may be read only once the value is known to be a
            // non-empty array.
            if (!_data.is_array() || _data.empty() || !_data[0].is_string()) return false;
            const auto& name = _data[0].get_ref<const std::string&>();
            for (const auto reserved : kReservedEvents) {
                if (name == reserved) return false;
            }
            return true;
        }
        case SocketIoType::Ack:
        case SocketIoType::BinaryAck:
            return _data.is_array();
    }
    return false;
}

// Only a boolean true marks a placeholder; an object with "_placeholder":1 stays ordinary data.
bool IsPlaceholder(const Json& _value) {
    if (!_value.is_object()) return false;
    const auto it = _value.find("_placeholder");
    return it != _value.end() && it->is_boolean() && it->get<bool>();
}

// Puts each attachment where its placeholder stands; false for a placeholder that names
// no attachment.
bool Reconstruct(Json& _value, const std::vector<std::string>& _attachments) {
    if (IsPlaceholder(_value)) {
        const auto num = _value.find("num");
        // The parser stores only non-negative integers as unsigned, so -1, 1.0 and "1" are all
        // refused before the index is compared.
        if (num == _value.end() || !num->is_number_unsigned()) return false;
        const auto index = num->get<std::uint64_t>();
        if (index >= _attachments.size()) return false;
        // The bytes are copied, so two placeholders may name the same attachment.
        _value = Bytes(_attachments[index]);
        return true;
    }
    if (_value.is_array() || _value.is_object()) {
        for (auto& child : _value) {
            if (!Reconstruct(child, _attachments)) return false;
        }
    }
    return true;
}

// Returns a copy of the value and leaves the original alone. The walk is depth first, so numbers
// follow the order of the bytes in the payload: [bytes, {"x": bytes}] gets num 0, then num 1
// inside the object.
Json Deconstruct(const Json& _value, std::vector<std::string>& _attachments) {
    if (_value.is_binary()) {
        const auto& bytes = _value.get_binary();
        _attachments.emplace_back(bytes.begin(), bytes.end());
        Json placeholder = Json::object();
        placeholder["_placeholder"] = true;
        placeholder["num"] = _attachments.size() - 1;
        return placeholder;
    }
    if (_value.is_array()) {
        Json out = Json::array();
        for (const auto& child : _value) out.push_back(Deconstruct(child, _attachments));
        return out;
    }
    if (_value.is_object()) {
        Json out = Json::object();
        for (auto it = _value.begin(); it != _value.end(); ++it)
            out[it.key()] = Deconstruct(*it, _attachments);
        return out;
    }
    return _value;
}

}  // namespace

// An array is spread into separate arguments, null adds none and any other value is one argument:
// "move" with [1,2] gives ["move",1,2], with 5 gives ["move",5]. To send an array as a single
// argument, wrap it in another array.
Json EventPayload(std::string_view _name, const Json& _args) {
    Json out = Json::array();
    out.push_back(std::string(_name));
    if (_args.is_array()) {
        for (const auto& arg : _args) out.push_back(arg);
    } else if (!_args.is_null()) {
        out.push_back(_args);
    }
    return out;
}

Json Bytes(std::string_view _bytes) {
    return Json::binary(Json::binary_t::container_type(_bytes.begin(), _bytes.end()));
}

bool HasBinary(const Json& _value) {
    if (_value.is_binary()) return true;
    if (_value.is_array() || _value.is_object()) {
        for (const auto& child : _value) {
            if (HasBinary(child)) return true;
        }
    }
    return false;
}

Encoded Encode(const SocketIoPacket& _packet) {
    Encoded out;
    SocketIoType type = _packet.type;
    const Json* data = &_packet.data;
    // Declared outside the branch because `data` may point to it until the dump at the end.
    Json plain;
    if (HasBinary(_packet.data)) {
        plain = Deconstruct(_packet.data, out.attachments);
        data = &plain;
        if (type == SocketIoType::Event) type = SocketIoType::BinaryEvent;
        if (type == SocketIoType::Ack) type = SocketIoType::BinaryAck;
    }
    // The enum's values are the wire digits. An event for "/chat" with id 12 and the payload
    // ["hi"] becomes 2/chat,12["hi"]; the root namespace is left out.
    out.text += static_cast<char>('0' + static_cast<int>(type));
    if (IsBinaryKind(type)) {
        out.text += std::to_string(out.attachments.size());
        out.text += '-';
    }
    if (!_packet.nsp.empty() && _packet.nsp != "/") {
        out.text += _packet.nsp;
        out.text += ',';
    }
    if (_packet.id) out.text += std::to_string(*_packet.id);
    // Text our own code made may hold broken UTF-8; it goes out repaired, never as a throw.
    if (!data->is_null()) out.text += data->dump(-1, ' ', false, Json::error_handler_t::replace);
    return out;
}

// Returns Error in all cases, so callers can report and leave in one statement. `expected` and
// `received_bytes` keep old values, which is harmless since `AddText` sets both before they are
// read again.
Decoder::Result Decoder::Fail(std::string* _error, const char* _reason) {
    pending.reset();
    attachments.clear();
    if (_error) *_error = _reason;
    return Result::Error;
}

Decoder::Result Decoder::AddText(std::string_view _text, SocketIoPacket& _out, std::string* _error) {
    // Both packets are lost here: the waiting one is dropped and the new text is not read.
    if (pending) return Fail(_error, "text message while attachments were awaited");
    if (_text.empty()) return Fail(_error, "empty packet");
    if (_text[0] < '0' || _text[0] > '6') return Fail(_error, "unknown packet type");
    SocketIoPacket packet;
    packet.type = static_cast<SocketIoType>(_text[0] - '0');
    std::size_t i = 1;
    std::size_t count = 0;
    if (IsBinaryKind(packet.type)) {
        const std::size_t start = i;
        // Eight digits at most, so the count cannot overflow; a ninth would stand where the "-"
        // must be and is refused below.
        while (i < _text.size() && IsDigit(_text[i]) && i - start < 8) {
            count = count * 10 + static_cast<std::size_t>(_text[i] - '0');
            ++i;
        }
        if (i == start || i >= _text.size() || _text[i] != '-') return Fail(_error, "illegal attachments");
        if (count > limits.max_attachments) return Fail(_error, "too many attachments");
        ++i;
    }
    if (i < _text.size() && _text[i] == '/') {
        const std::size_t comma = _text.find(',', i);
        const std::size_t end = comma == std::string_view::npos ? _text.size() : comma;
        // Without a comma the namespace takes the rest of the text, so 0/chat is a Connect for
        // "/chat" with no payload.
        packet.nsp.assign(_text.substr(i, end - i));
        i = comma == std::string_view::npos ? end : comma + 1;
    }
    if (i < _text.size() && IsDigit(_text[i])) {
        std::uint64_t id = 0;
        const std::size_t start = i;
        while (i < _text.size() && IsDigit(_text[i])) {
            // `kMaxAckId` is 9007199254740991, which has 16 digits. Longer runs are refused before
            // they could overflow, and the check after the loop catches 16-digit values above the
            // limit.
            if (i - start >= 16) return Fail(_error, "invalid ack id");
            id = id * 10 + static_cast<std::uint64_t>(_text[i] - '0');
            ++i;
        }
        if (id > kMaxAckId) return Fail(_error, "invalid ack id");
        packet.id = id;
    }
    const std::string_view payload = _text.substr(i);
    if (!payload.empty()) {
        if (!NestingWithin(payload, limits.max_depth)) return Fail(_error, "payload nested too deeply");
        // With exceptions turned off, bad JSON comes back as a discarded value.
        packet.data = Json::parse(payload, nullptr, false);
        if (packet.data.is_discarded()) return Fail(_error, "invalid payload");
    }
    if (!PayloadFits(packet.type, packet.data)) return Fail(_error, "invalid payload");
    // `Finish` takes the packet from `pending`, so it must be stored first. For a type without
    // attachments `expected` is 0 and the packet comes out at once.
    pending = std::move(packet);
    expected = count;
    received_bytes = 0;
    attachments.clear();
    return Finish(_out, _error);
}

Decoder::Result Decoder::AddBinary(std::string_view _bytes, SocketIoPacket& _out, std::string* _error) {
    if (!pending) return Fail(_error, "binary message with no packet awaiting it");
    received_bytes += _bytes.size();
    // Checked before the copy is made, over the sum of all attachments so far.
    if (received_bytes > limits.max_attachment_bytes) return Fail(_error, "attachments too large");
    attachments.emplace_back(_bytes);
    return Finish(_out, _error);
}

Decoder::Result Decoder::Finish(SocketIoPacket& _out, std::string* _error) {
    // Until the last attachment is in, `_out` is left untouched.
    if (attachments.size() < expected) return Result::Pending;
    SocketIoPacket packet = std::move(*pending);
    // Moving from an optional does not empty it; without the reset `Waiting` would stay true and
    // the next text message would be refused.
    pending.reset();
    if (IsBinaryKind(packet.type) && !Reconstruct(packet.data, attachments)) {
        attachments.clear();
        return Fail(_error, "illegal attachments");
    }
    attachments.clear();
    // With the bytes back in place, a binary event is an event like any other.
    if (packet.type == SocketIoType::BinaryEvent) packet.type = SocketIoType::Event;
    if (packet.type == SocketIoType::BinaryAck) packet.type = SocketIoType::Ack;
    _out = std::move(packet);
    return Result::Packet;
}

}  // namespace twd::SocketIo
