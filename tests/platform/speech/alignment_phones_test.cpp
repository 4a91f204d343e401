#include "platform/speech/alignment.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tovik {
namespace {

// espeak-ng's IPA, phonemes apart by "_", read as the English model's phones.
TEST(AlignmentPhones, ipaBecomesTheModelsPhones) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"h_ə_l_ˈoʊ", "HH AH L OW"},
        {"tʃ_ˈɜː_tʃ", "CH ER CH"},                       // affricates and length
        {"t_s", "T S"},                                  // two sounds stay two
        {"k_l_ˌi__ˈeɪ_ŋ_tʃ_y", "K L IY EY NG CH IY"},    // stress marks and a double separator
        {"a_s_ˈɐ̃ʊ̃", "AA S AH UH"},                      // nasal vowels lose their tilde
        {"w_ˈa_t_z ˈa_p", "W AA T Z AA P"},              // a space between two parts of one word
        {"ʎ_ɲ_ʁ_ɾ", "L Y N Y HH D"},
        {"", ""},
        {"ˈ‿ʔ", ""},                                     // marks alone: no phone
    };
    for (const auto& [ipa, phones] : cases) EXPECT_EQ(speech::phonesOfIpa(ipa), phones) << ipa;
}

TEST(AlignmentPhones, wordsWithoutPhonesOrSilenceFindNothing) {
    const std::vector<speech::Expected> words = {{"—", ""}, {"olá", "o_l_ˈa"}};
    const auto found = speech::align(speech::packagedEnglishModel / "en-us", std::vector<float>{}, words);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_FALSE(found[0]);
    EXPECT_FALSE(found[1]);
}

}  // namespace
}  // namespace tovik
