#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/WorldSystem.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/ImageDecoder.h"

namespace engine {

class Component;

struct HttpSettings {
    float timeoutSeconds = 20;         // s, the whole transfer from the first poll
    float connectTimeoutSeconds = 10;  // s, until the connection stands
    size_t maxReplyBytes = 8u << 20;   // bytes of (decoded) body; a longer reply fails
    int maxRedirects = 5;              // each one to an HTTPS address only
    std::string userAgent = "citydrive";
};

// The caps of one request. An unset one is the world-wide value of HttpSettings; a set
// one replaces it, higher or lower (e.g. a small reply expected quickly).
struct RequestLimits {
    std::optional<float> timeoutSeconds = {};  // s, the whole transfer from the first poll
    std::optional<size_t> maxReplyBytes = {};  // bytes of (decoded) body; a longer reply fails
};

// Form fields sent as application/x-www-form-urlencoded, in this order.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// Asynchronous web requests on the frame loop: transfers progress in poll() (called by
// the world in each frame's input phase), so no frame waits for the network.
//
// Addresses: https to any host, with the certificate and host name verified; plain http
// only to this machine's loopback address (local servers, tests). Redirects are followed
// only to https addresses. A 2xx reply is a success; anything else (no answer, another
// status, a timeout, a reply over the size cap, a picture that does not decode) is a
// failure with a message in HttpRequest::error().
//
// Each request may have an owner component and a callback. The callback runs on the main
// thread inside poll(), once, when the request succeeds or fails; never when it is
// cancelled. A request whose owner is destroyed (or whose owner's scene unloads) is
// cancelled. Requests are never answered inside the call that makes them: even a refused
// address is reported at the next poll.
class Http : public WorldSystem {
public:
    using Callback = std::function<void(HttpRequest&)>;

    explicit Http(HttpSettings settings = {});
    ~Http() override;
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // Main thread only.
    std::shared_ptr<HttpRequest> get(std::string url, Component* owner = nullptr,
                                     Callback onDone = {}, const RequestLimits& caps = {});
    std::shared_ptr<HttpRequest> postForm(std::string url, const FormFields& fields,
                                          Component* owner = nullptr, Callback onDone = {},
                                          const RequestLimits& caps = {});
    // GET whose reply is decoded (off the main thread) into HttpRequest::image(). The
    // reply may be no longer than the smaller of the request's cap and limits.maxBytes.
    std::shared_ptr<HttpRequest> getImage(std::string url, const ImageLimits& limits = {},
                                          Component* owner = nullptr, Callback onDone = {},
                                          const RequestLimits& caps = {});

    // Moves transfers on and finishes those that are done. Main thread only.
    void poll();
    // Blocks up to `milliseconds` for network activity, then polls: for tests and tools
    // that have nothing else to do, never inside a game frame.
    void wait(int milliseconds);
    size_t pendingCount() const;
    const HttpSettings& settings() const { return settings_; }

    // Why `url` may not be requested, or empty when it may.
    static std::string addressRefusal(std::string_view url);

    void beginFrame(float) override { poll(); }
    void sceneUnloading(Scene& scene) override;

private:
    struct Transfer;
    struct Impl;
    static size_t writeBody(char* data, size_t size, size_t count, void* user);
    std::shared_ptr<HttpRequest> start(std::string url, const FormFields* form, bool image,
                                       const ImageLimits& limits, const RequestLimits& caps,
                                       Component* owner, Callback onDone);

    HttpSettings settings_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
