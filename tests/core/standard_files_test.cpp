#include "engine/core/standard_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 1 when the descriptor is open on /dev/null.
int on_null(int fd) {
    struct stat info, null;
    return fstat(fd, &info) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(info.st_mode) &&
           info.st_rdev == null.st_rdev;
}

struct Closed {
    const char *name;
    bool closed[3]; // standard input, output, error closed at start
};

class StandardFiles : public ::testing::TestWithParam<Closed> {};

// In a child of its own, which reports through its exit status: 7 when the
// closed ones are on /dev/null, the open ones untouched, and the next file
// opened takes a number above them.
TEST_P(StandardFiles, ThoseClosedAtStartAreOpenedOnDevNull) {
    const Closed &c = GetParam();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The open ones are a pipe, which /dev/null is not.
        int fds[2];
        if (pipe(fds) != 0) _exit(2);
        for (int fd = 0; fd < 3; fd++)
            if (c.closed[fd] ? close(fd) != 0 && errno != EBADF
                             : dup2(fds[fd == 0 ? 0 : 1], fd) < 0)
                _exit(3);
        close(fds[0]);
        close(fds[1]);
        if (eng_open_standard_files() != 1) _exit(4);
        for (int fd = 0; fd < 3; fd++)
            if (on_null(fd) != (int)c.closed[fd]) _exit(10 + fd);
        int next = open("/dev/null", O_RDONLY);
        _exit(next > 2 ? 7 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

const Closed closed_cases[] = {
    {"none", {false, false, false}},   {"error", {false, false, true}},
    {"output", {false, true, false}},  {"input_and_error", {true, false, true}},
    {"all_three", {true, true, true}},
};

INSTANTIATE_TEST_SUITE_P(Starts, StandardFiles, ::testing::ValuesIn(closed_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
