// The notice layer writes to standard error and returns without waiting.
#include "game/notice.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Notice, WritesCaptionAndTextToStandardError) {
    const struct {
        const char *caption, *text, *expected;
    } cases[] = {
        {"Aviso", "Se ha iniciado MOK en modo a prueba de fallos.",
         "Aviso\nSe ha iniciado MOK en modo a prueba de fallos.\n"},
        {"Aviso", "línea uno\nlínea dos", "Aviso\nlínea uno\nlínea dos\n"},
        {nullptr, nullptr, "\n\n"},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        notice_show(c.caption, c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    }
}

} // namespace
