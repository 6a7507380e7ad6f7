#include "engine/core/standard_files.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

int eng_open_standard_files(void) {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Those below are open by now, so the lowest free number is this one.
        int opened = open("/dev/null", O_RDWR);
        if (opened == fd) continue;
        if (opened >= 0) close(opened);
        return 0;
    }
    return 1;
}
