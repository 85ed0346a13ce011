// A record over a local socket with a descriptor that goes with it
// (SCM_RIGHTS): the holder's wire and the zygote's both pass one this way,
// each on a SOCK_SEQPACKET socket, so that a record is never read in part.
#pragma once

#include "base/fd.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace platform {

// Sends without waiting: true when the whole record went; `passed` is -1
// for none.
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

// What a receive took: a record, and the descriptor passed with it (none:
// not valid).  A record of another size than the one asked for, a
// control message cut short, or more than one descriptor is the other
// side's fault: what it passed is closed, every descriptor of it.
struct Passing {
    enum class Status { Record, None, Gone, Fault } status;
    Fd passed;
};

// Receives one record of `size` into `record`; waits for it where `wait`,
// else None when there is none yet.  Gone: the other side closed, or the
// socket failed.
inline Passing receive_passing(int socket, void* record, std::size_t size, bool wait) {
    Passing r{Passing::Status::None, Fd()};
    iovec part{record, size};
    msghdr h{};
    h.msg_iov = &part;
    h.msg_iovlen = 1;
    // Room for a few, so that more than one is seen (and closed), not cut off.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
    h.msg_control = control;
    h.msg_controllen = sizeof control;
    ssize_t n;
    while ((n = ::recvmsg(socket, &h, (wait ? 0 : MSG_DONTWAIT) | MSG_TRUNC | MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    int descriptors = 0;
    if (n >= 0)
        for (cmsghdr* c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i, ++descriptors) {
                int passed = -1;
                std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof passed);
                if (descriptors == 0) r.passed = Fd(passed);
                else ::close(passed);
            }
        }
    if (n < 0) r.status = errno == EAGAIN || errno == EWOULDBLOCK ? Passing::Status::None : Passing::Status::Gone;
    else if (n == 0) r.status = Passing::Status::Gone;
    else if (n != static_cast<ssize_t>(size) || (h.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || descriptors > 1)
        r.status = Passing::Status::Fault;
    else r.status = Passing::Status::Record;
    if (r.status != Passing::Status::Record) r.passed = Fd();
    return r;
}

}  // namespace platform
