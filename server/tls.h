#pragma once
#include <memory>
#include <string>

namespace boost::asio::ssl {
class context;
}

namespace twd {

// A server's TLS settings from a PEM certificate chain and its PEM private key (TLS 1.2
// and later). Nothing, with `_error` saying why, when either cannot be read or they do not
// belong together. The key's text is never part of the error.
std::shared_ptr<boost::asio::ssl::context> MakeServerTls(const std::string& _certificate_file,
                                                         const std::string& _key_file, std::string& _error);

}  // namespace twd
