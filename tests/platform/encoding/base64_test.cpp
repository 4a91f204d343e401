// One base64 for the updater's keys, the assistant's narration, the cloud
// box's upload metadata and the browser's data addresses.
#include "platform/encoding/base64.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

TEST(Base64, theRfcVectorsGoBothWays) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64::encoded(bytes), text);
        EXPECT_EQ(base64::decoded(text), bytes);
    }
}

TEST(Base64, decodingRefusesWhatIsNotStrictBase64) {
    for (const char* text : {"Zg", "Zg=", "SUQz\nAw==", "SUQ*", "Zg==Zg==", "Z===", "=Zg=", "Zm9v YmFy", "Zm-_"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64::decoded(text), std::nullopt);
    }
}

}  // namespace
}  // namespace tovik
