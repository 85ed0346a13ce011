// Sending a record over a local socket with a descriptor that goes with it
// (SCM_RIGHTS), without waiting: the holder's wire and the zygote's both
// pass one this way.
#pragma once

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace platform {

// True when the whole record went; `passed` is -1 for none.
inline bool send_passing(int socket, const void* record, std::size_t size, int passed) {
    iovec part{const_cast<void*>(record), size};
    msghdr h{};
    h.msg_iov = &part;
    h.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (passed >= 0) {
        h.msg_control = control;
        h.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&h);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &passed, sizeof passed);
    }
    ssize_t n;
    while ((n = ::sendmsg(socket, &h, MSG_DONTWAIT | MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(size);
}

}  // namespace platform
