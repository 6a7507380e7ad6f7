#include "game/notice.h"

#include <stdio.h>

void notice_show(const char *caption, const char *text) {
    fprintf(stderr, "%s\n%s\n", caption ? caption : "", text ? text : "");
    fflush(stderr);
}
