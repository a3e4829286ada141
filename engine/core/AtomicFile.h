#pragma once

#include <string>
#include <string_view>

namespace engine {

// Replaces the file at `path` with `bytes` so that a crash or kill at any moment leaves
// either the old or the new file: the bytes go to a temporary file of this process's own
// in the same folder (two games sharing a folder never rename each other's half-written
// files), which is flushed and then renamed over the old one; the folder is made if
// missing. False on failure, with `failedStep` naming the step that failed ("open",
// "write", "flush", "close" or "rename"; errno tells why) and no temporary file left.
bool writeFileAtomically(const std::string& path, std::string_view bytes, const char*& failedStep);

}  // namespace engine
