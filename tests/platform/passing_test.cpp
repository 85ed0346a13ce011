// A record with a descriptor beside it, as the lock's holder, its drawings
// and its zygote pass them: what the other side sends that is not one
// record of the size asked for, with at most one descriptor, is its fault,
// and nothing it passed stays open.
#include "base/passing.h"
#include "holder/wire.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

using platform::Fd;
using platform::Passing;

int open_descriptors() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

// Sends `bytes` of a record with `descriptors` of /dev/null beside it (the
// sender's copies closed at once).
void send_raw(int socket, std::size_t bytes, int descriptors) {
    std::vector<char> record(bytes, 'x');
    std::vector<int> fds;
    for (int i = 0; i < descriptors; ++i) fds.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    iovec part{record.data(), record.size()};
    msghdr h{};
    h.msg_iov = &part;
    h.msg_iovlen = 1;
    std::vector<char> control(CMSG_SPACE(sizeof(int) * fds.size()));
    if (!fds.empty()) {
        h.msg_control = control.data();
        h.msg_controllen = control.size();
        cmsghdr* c = CMSG_FIRSTHDR(&h);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    ASSERT_EQ(::sendmsg(socket, &h, MSG_DONTWAIT), static_cast<ssize_t>(bytes)) << std::strerror(errno);
    for (int fd : fds) ::close(fd);
}

struct Pair {
    Fd ours, theirs;
    Pair() {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
        ours = Fd(ends[0]);
        theirs = Fd(ends[1]);
    }
};

const char* name(Passing::Status s) {
    switch (s) {
        case Passing::Status::Record: return "Record";
        case Passing::Status::None: return "None";
        case Passing::Status::Gone: return "Gone";
        case Passing::Status::Fault: return "Fault";
    }
    return "?";
}

TEST(Passing, OneRecordOfItsSizeWithAtMostOneDescriptor) {
    struct Row {
        const char* what;
        int size_change;  // of the record sent, against the one asked for
        int descriptors;
        Passing::Status expected;
    };
    const Row rows[] = {
        {"a record and its descriptor", 0, 1, Passing::Status::Record},
        {"a record alone", 0, 0, Passing::Status::Record},
        {"a shorter record", -1, 1, Passing::Status::Fault},
        {"a longer record", 8, 1, Passing::Status::Fault},
        {"two descriptors", 0, 2, Passing::Status::Fault},
        {"more descriptors than there is room for", 0, 7, Passing::Status::Fault},
        {"an empty record with a descriptor", -16, 1, Passing::Status::Gone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (bool wait : {false, true}) {
            Pair pair;
            int before = open_descriptors();
            ASSERT_NO_FATAL_FAILURE(send_raw(pair.theirs.get(), 16 + row.size_change, row.descriptors));
            char record[16] = {};
            Passing got = platform::receive_passing(pair.ours.get(), record, sizeof record, wait);
            EXPECT_STREQ(name(got.status), name(row.expected));
            bool kept = row.expected == Passing::Status::Record && row.descriptors == 1;
            EXPECT_EQ(got.passed.valid(), kept);
            EXPECT_EQ(open_descriptors(), before + (kept ? 1 : 0)) << "what was passed is left open";
        }
    }
}

TEST(Passing, NothingYetIsNoneAndTheOtherSideClosedIsGone) {
    Pair pair;
    char record[16];
    EXPECT_STREQ(name(platform::receive_passing(pair.ours.get(), record, sizeof record, false).status), "None");
    pair.theirs = Fd();
    EXPECT_STREQ(name(platform::receive_passing(pair.ours.get(), record, sizeof record, false).status), "Gone");
    EXPECT_STREQ(name(platform::receive_passing(pair.ours.get(), record, sizeof record, true).status), "Gone");
}

// The wire's own rule beside it: a descriptor comes with a Buffer, and with
// nothing else.
TEST(Passing, TheHoldersWireTakesADescriptorWithABufferAlone) {
    namespace holder = platform::holder;
    struct Row {
        holder::Kind kind;
        bool descriptor;
        holder::Received::Status expected;
    };
    const Row rows[] = {
        {holder::Kind::Buffer, true, holder::Received::Status::Message},
        {holder::Kind::Buffer, false, holder::Received::Status::Fault},
        {holder::Kind::Open, false, holder::Received::Status::Message},
        {holder::Kind::Open, true, holder::Received::Status::Fault},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(row.kind)) + (row.descriptor ? " with a descriptor" : " alone"));
        Pair pair;
        int before = open_descriptors();
        holder::Message m;
        m.kind = row.kind;
        Fd null(row.descriptor ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1);
        ASSERT_TRUE(holder::send(pair.theirs.get(), m, null.get()));
        null = Fd();
        holder::Received r = holder::receive(pair.ours.get());
        EXPECT_EQ(r.status, row.expected);
        bool kept = row.expected == holder::Received::Status::Message && row.descriptor;
        EXPECT_EQ(r.passed.valid(), kept);
        EXPECT_EQ(open_descriptors(), before + (kept ? 1 : 0)) << "what was passed is left open";
    }
}

}  // namespace
