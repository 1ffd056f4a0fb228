/*
 * Builds the TLS context a server listens with: each step runs only while the error code is clear,
 * so the first failure decides the message.
 */
#include "server/tls.h"

#include <boost/asio/ssl.hpp>

namespace twd {

std::shared_ptr<boost::asio::ssl::context> MakeServerTls(const std::string& _certificate_file,
                                                         const std::string& _key_file, std::string& _error) {
    namespace ssl = boost::asio::ssl;
    auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
    boost::system::error_code ec;
    // The general server method negotiates versions, so the older ones are switched off one by
    // one.
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                             ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use,
                         ec);
    if (!ec) {
        context->use_certificate_chain_file(_certificate_file, ec);
        if (ec) _error = "cannot use the certificate " + _certificate_file + ": " + ec.message();
    }
    if (!ec) {
        context->use_private_key_file(_key_file, ssl::context::pem, ec);
        if (ec) _error = "cannot use the key " + _key_file + ": " + ec.message();
    }
    // Each file can load well on its own and still not match the other; OpenSSL returns 1 only for
    // a pair.
    if (!ec && SSL_CTX_check_private_key(context->native_handle()) != 1) {
        _error = "the key does not belong to the certificate";
        return nullptr;
    }
    if (ec) {
        // A failed set_options has written no message yet.
        if (_error.empty()) _error = ec.message();
        return nullptr;
    }
    return context;
}

}  // namespace twd
