/*
 * Marks a pending request cancelled; Http::poll() later stops its transfer.
 */
#include "engine/net/HttpRequest.h"

namespace engine {

void HttpRequest::cancel() {
    if (state_ != State::Pending) return;
    state_ = State::Cancelled;
    error_ = "cancelled";
}

}  // namespace engine
