#include "document/tovik_error.h"
#include "platform/media/lazy_library.h"

#include <gtest/gtest.h>

#include <string>

namespace tovik::media {
namespace {

// A library opened at first use: its functions work as linked ones would,
// and a library or a function that is not there is the caller's sentence,
// every time it is asked for, never a crash at the start.
TEST(LazyLibrary, findsAFunctionAndTellsWhatIsMissing) {
    LazyLibrary libc("libc.so.6");
    auto length = reinterpret_cast<std::size_t (*)(const char*)>(libc.function("strlen", "sem libc"));
    EXPECT_EQ(length("quatro"), 6u);

    try {
        libc.function("nao_existe_aqui", "Não deu para usar a libc");
        FAIL() << "a missing function was found";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "Não deu para usar a libc");
    }

    LazyLibrary missing("libmervex-nenhuma.so.0");
    for (int time = 0; time < 2; ++time)
        EXPECT_THROW(missing.function("strlen", "Não deu para abrir o filtro"), TovikError) << "ask " << time;
}

}  // namespace
}  // namespace tovik::media
