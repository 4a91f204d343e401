/*
 * Checks what the user gets when a mode fails: printFailure takes the caught exception, prints one
 * ERRO: line on stdout and returns the exit status. The loop captures both streams around that
 * call, so the visible line and the diagnostic text are compared separately.
 */
#include "app/mode_output.h"

#include "document/tovik_error.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tovik {
namespace {

TEST(ModeOutput, anyFailureEndsWithAnErrorLineAndStatusOneWithoutRawTextOnStdout) {
    struct Case {
        // An exception_ptr can hold a thrown value of whatever type, so the plain int 42 exercises
        // a failure that has no what() text.
        std::exception_ptr error;
        std::string line;
    } cases[] = {
        {std::make_exception_ptr(TovikError("O vídeo não abriu.", "/tmp/x.mp4")), "ERRO: O vídeo não abriu.\n"},
        {std::make_exception_ptr(std::out_of_range("number overflow")),
         "ERRO: Algo deu errado: o modo parou por uma falha inesperada.\n"},
        {std::make_exception_ptr(42), "ERRO: Algo deu errado: o modo parou por uma falha inesperada.\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status = printFailure(c.error);
        std::string out = ::testing::internal::GetCapturedStdout();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(out, c.line);
        EXPECT_EQ(out.find("overflow"), std::string::npos);
        // The generic line hides the cause, so for those cases something must reach stderr.
        if (c.line.find("Algo") != std::string::npos) { EXPECT_FALSE(err.empty()); }
    }
}

}  // namespace
}  // namespace tovik
