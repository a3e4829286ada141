/*
 * Runs web requests through one curl multi handle. start() checks the address, sets up an easy
 * handle and lists a Transfer; poll() lets curl move the bytes, turns each finished handle into a
 * success, an error or a decode on another thread, then settles states and runs callbacks.
 * Cancelling marks the request, and a poll() then releases the handle and drops the Transfer. Curl
 * and the decode hold raw pointers into a Transfer, so it stays at one heap address until both are
 * through with it.
 */
#include "engine/net/Http.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <optional>

#include <curl/curl.h>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"

namespace engine {

namespace {

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "[::1]" || host == "::1") return true;
    // 127.0.0.0/8, written as four decimal parts.
    if (host.rfind("127.", 0) != 0) return false;
    int parts = 0;
    size_t i = 0;
    // The <= lets a trailing dot produce an empty last part, which is refused: for "127.0.0.1."
    // the last pass starts at i = 10, the size, and dot equals i.
    while (i <= host.size()) {
        const size_t dot = std::min(host.find('.', i), host.size());
        if (dot == i || dot - i > 3) return false;
        int v = 0;
        for (size_t k = i; k < dot; ++k) {
            if (!std::isdigit(static_cast<unsigned char>(host[k]))) return false;
            v = v * 10 + (host[k] - '0');
        }
        if (v > 255) return false;
        ++parts;
        i = dot + 1;
    }
    return parts == 4;
}

std::string secondsText(float s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", double(s));
    return buf;
}

}  // namespace

// Lives from start() until a poll() finishes it, and keeps the HttpRequest alive if the caller
// drops it.
struct Http::Transfer {
    std::shared_ptr<HttpRequest> request;
    Callback onDone;
    Ref<Component> owner;
    const Scene* ownerScene = nullptr;
    // Null for a refused address and after release(); poll() takes null to mean that curl is done
    // with this one.
    CURL* easy = nullptr;
    size_t maxBytes = 0;
    float timeoutSeconds = 0;
    bool tooLarge = false;
    bool image = false;
    ImageLimits limits;
    std::optional<std::future<std::optional<Image>>> decoding;
    // Written by the decoding thread, so it is read only once the future is ready.
    std::string decodeError;
    char curlError[CURL_ERROR_SIZE] = {};

    bool ownerGone() const { return owner.isSet() && owner.get() == nullptr; }
};

struct Http::Impl {
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;

    // Takes the handle out of the multi before freeing it, the order curl requires. A second call,
    // or one for a refused address, does nothing.
    void release(Transfer& t) {
        if (t.easy != nullptr) {
            curl_multi_remove_handle(multi, t.easy);
            curl_easy_cleanup(t.easy);
            t.easy = nullptr;
        }
    }
};

// Curl's write callback, run for each piece of the body. The sum is tested before appending, so
// the body never exceeds the cap: with maxBytes 100 and 90 held, 10 more are taken and 11 are not.
// The flag lets poll() tell this stop from other write errors.
size_t Http::writeBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Http::Transfer*>(user);
    const size_t n = size * count;
    std::string& body = t->request->body_;
    if (body.size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // makes curl stop with a write error
    }
    body.append(data, n);
    return n;
}

Http::Http(HttpSettings settings) : settings_(std::move(settings)), impl_(std::make_unique<Impl>()) {
    globalInit();
    impl_->multi = curl_multi_init();
}

// Handles go first, then a running decode is waited for, because it reads the request's body and
// writes decodeError. Requests still pending end up cancelled, without callbacks; the multi handle
// is freed last, once no easy handle is in it.
Http::~Http() {
    for (auto& t : impl_->transfers) {
        impl_->release(*t);
        if (t->decoding) t->decoding->wait();
        if (!t->request->done()) {
            t->request->state_ = HttpRequest::State::Cancelled;
            t->request->error_ = "cancelled: the game is shutting down";
        }
    }
    impl_->transfers.clear();
    curl_multi_cleanup(impl_->multi);
}

std::string Http::addressRefusal(std::string_view url) {
    if (url.empty()) return "address refused: empty";
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return "address refused: it holds a space or control character";
    CURLU* u = curl_url();
    const std::string text(url);
    std::string why;
    if (curl_url_set(u, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        why = "address refused: not a valid URL";
    } else {
        char* scheme = nullptr;
        char* host = nullptr;
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(u, CURLUPART_HOST, &host, 0);
        const std::string s = scheme ? lower(scheme) : std::string();
        const std::string h = host ? lower(host) : std::string();
        if (s != "https" && s != "http") {
            why = "address refused: only https (and http to the loopback address) is allowed";
        } else if (h.empty()) {
            why = "address refused: no host";
        } else if (s == "http" && !isLoopbackHost(h)) {
            why = "address refused: plain http is allowed only to the loopback address";
        }
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return why;
}

std::shared_ptr<HttpRequest> Http::get(std::string url, Component* owner, Callback onDone,
                                       const RequestLimits& caps) {
    return start(std::move(url), nullptr, false, {}, caps, owner, std::move(onDone));
}

std::shared_ptr<HttpRequest> Http::postForm(std::string url, const FormFields& fields,
                                            Component* owner, Callback onDone,
                                            const RequestLimits& caps) {
    return start(std::move(url), &fields, false, {}, caps, owner, std::move(onDone));
}

std::shared_ptr<HttpRequest> Http::getImage(std::string url, const ImageLimits& limits,
                                            Component* owner, Callback onDone,
                                            const RequestLimits& caps) {
    return start(std::move(url), nullptr, true, limits, caps, owner, std::move(onDone));
}

std::shared_ptr<HttpRequest> Http::start(std::string url, const FormFields* form, bool image,
                                         const ImageLimits& limits, const RequestLimits& caps,
                                         Component* owner, Callback onDone) {
    auto t = std::make_unique<Transfer>();
    t->request = std::make_shared<HttpRequest>(std::move(url));
    t->onDone = std::move(onDone);
    if (owner != nullptr) {
        t->owner = Ref<Component>(owner);
        t->ownerScene = &owner->scene();
    }
    t->image = image;
    t->limits = limits;
    const size_t replyCap = caps.maxReplyBytes.value_or(settings_.maxReplyBytes);
    // An image obeys both caps: 8 MiB for replies and 1 MiB in the image limits give 1 MiB.
    t->maxBytes = image ? std::min(replyCap, limits.maxBytes) : replyCap;
    // Curl reads a timeout of 0 as no limit, so zero and negative values become 1 ms.
    t->timeoutSeconds = std::max(0.001f, caps.timeoutSeconds.value_or(settings_.timeoutSeconds));
    HttpRequest& r = *t->request;

    const std::string refusal = addressRefusal(r.url_);
    if (!refusal.empty()) {
        // Reported at the next poll, like any other failure.
        r.error_ = refusal;
        // easy stays null and the error is set, which is what makes poll() mark it Failed and call
        // back.
        impl_->transfers.push_back(std::move(t));
        return impl_->transfers.back()->request;
    }

    CURL* e = curl_easy_init();
    t->easy = e;
    curl_easy_setopt(e, CURLOPT_URL, r.url_.c_str());
    // poll() gets from a finished handle back to its Transfer through this pointer, which moving
    // the unique_ptr into the list doesn't change.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->curlError);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Curl takes -1 as unlimited, so a negative setting becomes 0, which refuses the first
    // redirect.
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(std::max(0, settings_.maxRedirects)));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(t->timeoutSeconds * 1000));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     long(std::max(0.001f, settings_.connectTimeoutSeconds) * 1000));
    // Stops a reply whose announced length is over the cap before its body arrives; writeBody()
    // counts what actually comes.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t->maxBytes));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_USERAGENT, settings_.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    if (form != nullptr) {
        std::string body;
        for (const auto& [key, value] : *form) {
            char* k = curl_easy_escape(e, key.data(), int(key.size()));
            char* v = curl_easy_escape(e, value.data(), int(value.size()));
            if (!body.empty()) body += '&';
            body += k ? k : "";
            body += '=';
            body += v ? v : "";
            curl_free(k);
            curl_free(v);
        }
        // The size must be set before COPYPOSTFIELDS, which uses it to know how much to copy. Curl
        // needs its own copy because body ends with this block.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    curl_multi_add_handle(impl_->multi, e);
    impl_->transfers.push_back(std::move(t));
    return impl_->transfers.back()->request;
}

void Http::poll() {
    int running = 0;
    if (!impl_->transfers.empty()) curl_multi_perform(impl_->multi, &running);

    CURLMsg* msg = nullptr;
    int left = 0;
    while ((msg = curl_multi_info_read(impl_->multi, &left)) != nullptr) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
        if (t == nullptr) continue;
        HttpRequest& r = *t->request;
        // Read before release(): removing the handle invalidates msg, and the status code goes
        // with the handle.
        const CURLcode result = msg->data.result;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status_);
        impl_->release(*t);
        if (r.done()) continue;  // cancelled meanwhile
        if (result == CURLE_OK) {
            if (r.status_ < 200 || r.status_ > 299) {
                r.error_ = "HTTP " + std::to_string(r.status_);
            } else if (t->image) {
                const auto limits = t->limits;
                // A view, not a copy: the body stays still because the handle is released and the
                // Transfer, which shares the request, is kept until the decode is ready.
                const std::string_view bytes = r.body_;
                auto* errorOut = &t->decodeError;
                t->decoding = std::async(std::launch::async, [bytes, limits, errorOut] {
                    return ImageDecoder::decode(bytes, limits, *errorOut);
                });
            }
        } else if (t->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            // The stop in writeBody() arrives as a plain write error, so the flag is what
            // identifies it.
            r.error_ = "reply larger than " + std::to_string(t->maxBytes) + " bytes";
        } else if (result == CURLE_OPERATION_TIMEDOUT) {
            r.error_ = "timed out after " + secondsText(t->timeoutSeconds) + " s";
        } else if (result == CURLE_UNSUPPORTED_PROTOCOL) {
            // The first address was checked: this is where a redirect led.
            r.error_ = "redirect to a non-https address refused";
        } else if (result == CURLE_TOO_MANY_REDIRECTS) {
            r.error_ = "more than " + std::to_string(settings_.maxRedirects) + " redirects";
        } else {
            r.error_ = curl_easy_strerror(result);
            if (t->curlError[0] != '\0') r.error_ += std::string(": ") + t->curlError;
        }
        // Failure is not set here: a request with an error stays Pending until the loop below,
        // which also handles refused addresses.
        if (r.error_.empty() && !t->decoding) r.state_ = HttpRequest::State::Succeeded;
    }

    // Settle what is finished, then call back: a callback may start new requests.
    std::vector<std::unique_ptr<Transfer>> finished;
    auto& list = impl_->transfers;
    for (auto& t : list) {
        HttpRequest& r = *t->request;
        // Only unfinished requests are cancelled, so a success set above keeps its result.
        if (!r.done() && t->ownerGone()) {
            r.state_ = HttpRequest::State::Cancelled;
            r.error_ = "cancelled: its owner was destroyed";
        }
        if (r.state_ == HttpRequest::State::Cancelled) {
            impl_->release(*t);
            // A running decode is waited for out of sight, never blocking here.
            if (t->decoding && t->decoding->wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                continue;
            finished.push_back(std::move(t));
            continue;
        }
        if (t->decoding) {
            if (t->decoding->wait_for(std::chrono::seconds(0)) != std::future_status::ready) continue;
            std::optional<Image> image = t->decoding->get();
            t->decoding.reset();
            if (image) {
                r.image_ = std::move(*image);
                r.state_ = HttpRequest::State::Succeeded;
            } else {
                r.error_ = t->decodeError;
            }
        }
        // Covers refused addresses, curl errors, statuses such as 404 and bad images alike: the
        // handle is gone and an error is set.
        if (t->easy == nullptr && r.state_ == HttpRequest::State::Pending && !r.error_.empty())
            r.state_ = HttpRequest::State::Failed;
        if (r.done()) finished.push_back(std::move(t));
    }
    std::erase_if(list, [](const std::unique_ptr<Transfer>& t) { return t == nullptr; });

    for (auto& t : finished) {
        if (t->request->state_ == HttpRequest::State::Cancelled || !t->onDone) continue;
        // Asked again because an earlier callback in this loop may have destroyed this owner.
        if (t->ownerGone()) continue;
        Callback cb = std::move(t->onDone);
        try {
            cb(*t->request);
        } catch (const std::exception& e) {
            Log::error(std::string("web request callback for ") + t->request->url_ + " failed: " + e.what());
        }
    }
}

void Http::wait(int milliseconds) {
    milliseconds = std::max(0, milliseconds);
    bool curlBusy = false;
    for (auto& t : impl_->transfers) {
        if (t->easy != nullptr) curlBusy = true;
    }
    // With neither a handle nor a decode outstanding, as when only refused addresses wait, it
    // polls without blocking.
    if (curlBusy) {
        curl_multi_poll(impl_->multi, nullptr, 0, milliseconds, nullptr);
    } else {
        for (auto& t : impl_->transfers) {
            if (t->decoding) {
                t->decoding->wait_for(std::chrono::milliseconds(milliseconds));
                break;
            }
        }
    }
    poll();
}

size_t Http::pendingCount() const {
    size_t n = 0;
    // A cancelled transfer can stay listed until a later poll(), so the list's size would count
    // too much.
    for (const auto& t : impl_->transfers)
        if (!t->request->done()) ++n;
    return n;
}

// Only marks requests; their Transfers stay listed until a poll() releases them. Requests without
// an owner have a null ownerScene and are passed over.
void Http::sceneUnloading(Scene& scene) {
    for (auto& t : impl_->transfers) {
        if (t->ownerScene != &scene || t->request->done()) continue;
        t->request->state_ = HttpRequest::State::Cancelled;
        t->request->error_ = "cancelled: its scene was unloaded";
        // The owner's handle would read a scene that is going away.
        t->owner.reset();
        t->ownerScene = nullptr;
    }
}

}  // namespace engine
