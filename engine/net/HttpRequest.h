#pragma once

#include <string>

#include "engine/core/Image.h"

namespace engine {

// One web request made through Http. Shared between the caller and the Http system;
// its fields change only while Http::poll runs, on the main thread. A coroutine may
// wait for it with co_await waitFor(*request).
class HttpRequest {
public:
    enum class State {
        Pending,
        Succeeded,  // a 2xx reply arrived (and, for an image request, decoded)
        Failed,     // no reply, a reply outside 2xx, over a cap, or a bad image
        Cancelled,  // by cancel(), the owner's destruction or the scene's unloading
    };

    explicit HttpRequest(std::string url) : url_(std::move(url)) {}

    const std::string& url() const { return url_; }
    State state() const { return state_; }
    bool done() const { return state_ != State::Pending; }
    bool succeeded() const { return state_ == State::Succeeded; }
    // The reply's status code; 0 when no reply arrived.
    long status() const { return status_; }
    // The reply's body as it arrived (also on a failure with a reply, e.g. a 404 page).
    const std::string& body() const { return body_; }
    // Why it failed or was cancelled, for logs; empty on success.
    const std::string& error() const { return error_; }
    // The decoded picture of an image request that succeeded; empty otherwise.
    const Image& image() const { return image_; }

    // Stops the transfer at the next poll; the request's callback is never called.
    // Nothing happens once the request is done.
    void cancel();

private:
    friend class Http;
    std::string url_;
    State state_ = State::Pending;
    long status_ = 0;
    std::string body_;
    std::string error_;
    Image image_;
};

}  // namespace engine
