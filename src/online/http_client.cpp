/*
 * Runs HTTP requests on libcurl's multi interface without blocking the thread that calls it. Get
 * and PostForm hand a new easy handle to the multi handle and file its Transfer under an id;
 * nothing moves until Poll, which drives the transfers, takes finished ones out of the map, saves
 * changed cookies and then calls the callback. Cookies live in a curl share that the request
 * handles and one idle handle have in common, and the idle handle is how they are loaded, listed
 * and cleared. The share has no lock functions, so one thread must make all the calls.
 */
#include "online/http_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>

namespace twd {

namespace {

// libcurl's write callback. It must return the full byte count, because a smaller number makes
// libcurl abort the transfer with a write error.
size_t Append(char* _data, size_t _size, size_t _count, void* _out) {
    static_cast<std::string*>(_out)->append(_data, _size * _count);
    return _size * _count;
}

// Empty fields in the middle are kept, but a separator at the very end adds none, so the newline
// that ends CookieLines' text yields no extra entry.
std::vector<std::string> Split(const std::string& _text, char _by) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(_text);
    while (std::getline(in, part, _by)) out.push_back(part);
    return out;
}

// Written whole or not at all, and never readable by anybody but the user.
bool WritePrivate(const std::string& _path, const std::string& _text) {
    // The temporary file sits beside the target, so the rename below stays within one directory
    // and swaps the file in a single step.
    const std::string temp = _path + ".tmp";
    // The mode given here counts only when the file is created; the fchmod after it covers a
    // leftover temporary file with wider rights.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::fchmod(fd, 0600);
    size_t done = 0;
    while (done < _text.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from `done` until the whole
        // text is out.
        const ssize_t n = ::write(fd, _text.data() + done, _text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Synced before the rename, so that the new name never stands for contents that have not
    // reached the disk.
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    // Up to a successful rename the old file is untouched, so a failure costs just the temporary
    // copy.
    if (!ok || ::rename(temp.c_str(), _path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

struct HttpClient::Impl {
    // One request under way. libcurl holds the address of `body`, so a Transfer must stay where it
    // is on the heap; moving the unique_ptr that owns it is fine.
    struct Transfer {
        CURL* easy = nullptr;
        std::string body;
        Done done;
    };

    Options options;
    CURLM* multi = nullptr;
    CURLSH* share = nullptr;
    // Holds no transfer: the handle through which the shared cookies are read and set.
    CURL* cookies = nullptr;
    std::map<int, std::unique_ptr<Transfer>> transfers;
    int next_id = 1;
    // The cookie text as last loaded or written, compared in SaveCookies so that unchanged cookies
    // cause no disk write.
    std::string saved;

    explicit Impl(Options _o) : options(std::move(_o)) {
        static std::once_flag once;
        // libcurl's global setup is for the whole process, so several clients share a single call.
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
        share = curl_share_init();
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        cookies = curl_easy_init();
        curl_easy_setopt(cookies, CURLOPT_SHARE, share);
        curl_easy_setopt(cookies, CURLOPT_COOKIEFILE, "");
        if (!options.cookie_file.empty()) {
            std::ifstream in(options.cookie_file);
            for (std::string line; std::getline(in, line);) {
                // "#HttpOnly_" lines are cookies; other "#" lines are comments.
                if (line.empty() || (line[0] == '#' && line.rfind("#HttpOnly_", 0) != 0)) continue;
                curl_easy_setopt(cookies, CURLOPT_COOKIELIST, line.c_str());
            }
            // Read back from curl rather than kept from the file, because curl may drop or reorder
            // lines; SaveCookies compares against this same form.
            saved = CookieLines();
        }
    }

    // Requests still under way end without their callbacks. Easy handles leave the multi handle
    // before they are freed, and the share goes last because it cannot be freed while a handle
    // still uses it.
    ~Impl() {
        for (auto& [id, t] : transfers) {
            curl_multi_remove_handle(multi, t->easy);
            curl_easy_cleanup(t->easy);
        }
        curl_easy_cleanup(cookies);
        curl_multi_cleanup(multi);
        curl_share_cleanup(share);
    }

    std::string CookieLines() const {
        struct curl_slist* list = nullptr;
        std::string out;
        if (curl_easy_getinfo(cookies, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
            for (struct curl_slist* l = list; l; l = l->next) out += std::string(l->data) + "\n";
            curl_slist_free_all(list);
        }
        return out;
    }

    void SaveCookies() {
        if (options.cookie_file.empty()) return;
        const std::string now = CookieLines();
        if (now == saved) return;
        // `saved` moves on only after a successful write, so a failed one is tried again when the
        // next request finishes.
        if (WritePrivate(options.cookie_file, now)) saved = now;
    }

    // Adds the request to the multi handle and answers its id. The callers set the callback
    // afterwards, which is in time because replies are handled only in Poll.
    int Start(const std::string& _url, const std::string* _form) {
        auto t = std::make_unique<Transfer>();
        CURL* e = curl_easy_init();
        t->easy = e;
        curl_easy_setopt(e, CURLOPT_URL, _url.c_str());
        curl_easy_setopt(e, CURLOPT_SHARE, share);
        curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_TIMEOUT, options.timeout_seconds);
        // Connecting gets at most 10 seconds of the total: a limit of 15 gives 10, a limit of 5
        // gives 5.
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, std::min(options.timeout_seconds, 10L));
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_USERAGENT, "tidewold/" TIDEWOLD_VERSION);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Append);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t->body);
        // Replies are the service's current answer, never a stored one.
        static struct curl_slist* const kHeaders = curl_slist_append(nullptr, "Cache-Control: no-cache");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, kHeaders);
        if (!options.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.ca_file.c_str());
        // This option makes the request a POST and copies the text, so the caller's `form` may go
        // out of scope while the transfer runs.
        if (_form) curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, _form->c_str());
        const int id = next_id++;
        // The handle carries the id, not a pointer, so Poll finds the Transfer through the map.
        curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<char*>(static_cast<intptr_t>(id)));
        curl_multi_add_handle(multi, e);
        transfers[id] = std::move(t);
        return id;
    }
};

HttpClient::HttpClient(Options _options) : impl_(std::make_unique<Impl>(std::move(_options))) {}

HttpClient::~HttpClient() = default;

int HttpClient::Get(const std::string& _url, Done _done) {
    const int id = impl_->Start(_url, nullptr);
    impl_->transfers[id]->done = std::move(_done);
    return id;
}

// Names and values are percent-escaped before joining, so a separator inside them cannot split a
// field: {"a", "x y"}, {"b", "1&2"} becomes "a=x%20y&b=1%262".
int HttpClient::PostForm(const std::string& _url, const Fields& _fields, Done _done) {
    std::string form;
    for (const auto& [k, v] : _fields) {
        char* key = curl_easy_escape(impl_->cookies, k.data(), static_cast<int>(k.size()));
        char* value = curl_easy_escape(impl_->cookies, v.data(), static_cast<int>(v.size()));
        if (!form.empty()) form += '&';
        form += std::string(key ? key : "") + "=" + (value ? value : "");
        curl_free(key);
        curl_free(value);
    }
    const int id = impl_->Start(_url, &form);
    impl_->transfers[id]->done = std::move(_done);
    return id;
}

void HttpClient::Cancel(int _id) {
    const auto it = impl_->transfers.find(_id);
    // An unknown or finished id is ignored. That includes a request's own id inside its callback,
    // since Poll has already taken it out of the map.
    if (it == impl_->transfers.end()) return;
    curl_multi_remove_handle(impl_->multi, it->second->easy);
    curl_easy_cleanup(it->second->easy);
    impl_->transfers.erase(it);
}

void HttpClient::Poll() {
    int running = 0;
    curl_multi_perform(impl_->multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        char* priv = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
        const int id = static_cast<int>(reinterpret_cast<intptr_t>(priv));
        const auto it = impl_->transfers.find(id);
        if (it == impl_->transfers.end()) continue;
        // Taken out of the map before the callback runs, so `pending` no longer counts it and the
        // callback may change the map freely.
        std::unique_ptr<Impl::Transfer> t = std::move(it->second);
        impl_->transfers.erase(it);
        HttpResult r;
        // CURLE_OK means that a reply came, whatever its status: a 404 arrives here with status
        // 404 and its body. Otherwise the status stays 0 and a partial body is dropped.
        if (msg->data.result == CURLE_OK) {
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status);
            r.body = std::move(t->body);
        } else {
            r.error = curl_easy_strerror(msg->data.result);
        }
        // `msg` must not be read from here on, because removing the handle invalidates it.
        curl_multi_remove_handle(impl_->multi, t->easy);
        curl_easy_cleanup(t->easy);
        impl_->SaveCookies();
        // Last: the callback may start requests of its own.
        if (t->done) t->done(r);
    }
}

size_t HttpClient::pending() const {
    return impl_->transfers.size();
}

std::string HttpClient::CookieHeader(const std::string& _host) const {
    std::string out;
    const auto now = static_cast<long long>(std::time(nullptr));
    for (const std::string& line : Split(impl_->CookieLines(), '\n')) {
        // Netscape lines: domain, subdomains, path, secure, expiry, name, value.
        const auto f = Split(line, '\t');
        if (f.size() < 7) continue;
        std::string domain = f[0];
        if (domain.rfind("#HttpOnly_", 0) == 0) domain.erase(0, 10);
        if (!domain.empty() && domain[0] == '.') domain.erase(0, 1);
        const bool subdomains = f[1] == "TRUE";
        // A subdomain match needs a dot before the domain. For "example.org", the host
        // "api.example.org" is compared from index 15 - 11 - 1 = 3 and matches, while
        // "notexample.org" does not. The size test keeps that index from going below zero.
        const bool match = domain == _host || (subdomains && _host.size() > domain.size() &&
                                               _host.compare(_host.size() - domain.size() - 1,
                                                             std::string::npos, "." + domain) == 0);
        const long long expires = std::atoll(f[4].c_str());
        // An expiry of 0 marks a session cookie, which has no end date to compare.
        if (!match || (expires != 0 && expires < now)) continue;
        if (!out.empty()) out += "; ";
        out += f[5] + "=" + f[6];
    }
    return out;
}

void HttpClient::ClearCookies() {
    // Clears the shared store through the idle handle, so requests started later send none of the
    // old cookies.
    curl_easy_setopt(impl_->cookies, CURLOPT_COOKIELIST, "ALL");
    impl_->SaveCookies();
}

}  // namespace twd
