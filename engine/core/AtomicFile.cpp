/*
 * Writes the bytes to a temporary file beside the target, syncs it and renames it over the target.
 * Failures go through small lambdas that undo what has been done so far, keep errno for the caller
 * and set the step name.
 */
#include "engine/core/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace engine {

bool writeFileAtomically(const std::string& path, std::string_view bytes, const char*& failedStep) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    std::error_code ec;
    // The error code is not checked here: if the folder is still missing, creating the temporary
    // file fails and is reported as "open".
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    auto fail = [&](const char* what) {
        failedStep = what;
        return false;
    };
    // A name of this process's own, made by mkstemp in the file's folder.
    std::string tmp = path + ".XXXXXX";
    // Replaces the X's inside tmp, so the later unlink and rename use the real name.
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return fail("open");
    auto discard = [&](const char* what) {
        const int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail(what);
    };
    // For failures while fd is still open. Once close has been called, discard is used instead, so
    // that the descriptor is not closed twice.
    auto abandon = [&](const char* what) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return discard(what);
    };
    // A write may take only part of the data: if 4 of 10 bytes go out, the next call sends the
    // remaining 6 from offset 4.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon("write");
        }
        done += size_t(n);
    }
    // Must come before the rename, or a crash could leave the new name pointing at incomplete
    // data.
    if (::fsync(fd) != 0) return abandon("flush");
    if (::close(fd) != 0) return discard("close");
    if (::rename(tmp.c_str(), path.c_str()) != 0) return discard("rename");
    // Make the rename itself durable.
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    // The target is already replaced by now, so a failure here does not change the result.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace engine
