#include "platform/draw/hyphenation.h"

#include <glib.h>
#include <hyphen.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tovik::draw {

namespace {

struct DictFree {
    void operator()(HyphenDict* d) const { hnj_hyphen_free(d); }
};

// The installed dictionary for a language: "pt-BR" is read from
// hyph_pt_BR.dic, else from the language's own hyph_pt.dic, else from the
// first hyph_pt_*.dic. Loaded once; libhyphen only reads a loaded table.
HyphenDict* dictionary(std::string_view language) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<HyphenDict, DictFree>, std::less<>> loaded;
    std::string tag(language);
    std::replace(tag.begin(), tag.end(), '-', '_');
    std::lock_guard lock(mutex);
    if (auto it = loaded.find(tag); it != loaded.end()) return it->second.get();

    namespace fs = std::filesystem;
    const fs::path folder = "/usr/share/hyphen";
    const std::string base = tag.substr(0, tag.find('_'));
    std::vector<fs::path> tries{folder / ("hyph_" + tag + ".dic"), folder / ("hyph_" + base + ".dic")};
    std::error_code error;
    std::vector<fs::path> others;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("hyph_" + base + "_") && name.ends_with(".dic")) others.push_back(entry.path());
    }
    std::sort(others.begin(), others.end());
    tries.insert(tries.end(), others.begin(), others.end());
    HyphenDict* found = nullptr;
    if (!base.empty())
        for (const fs::path& p : tries)
            if (fs::exists(p, error) && (found = hnj_hyphen_load(p.c_str()))) break;
    // Only UTF-8 tables: the text is UTF-8 throughout.
    if (found && !found->utf8) {
        hnj_hyphen_free(found);
        found = nullptr;
    }
    loaded.emplace(tag, found);
    return found;
}

bool letter(gunichar c) { return g_unichar_isalpha(c) || g_unichar_ismark(c); }

}  // namespace

std::string hyphenated(std::string_view word, std::string_view language) {
    std::string out(word);
    if (word.empty() || word.size() > 256 || !g_utf8_validate(word.data(), gssize(word.size()), nullptr)) return out;
    // The letters between any leading and trailing punctuation.
    const char* begin = word.data();
    const char* end = begin + word.size();
    const char* a = begin;
    while (a < end && !letter(g_utf8_get_char(a))) a = g_utf8_next_char(a);
    const char* b = end;
    while (b > a) {
        const char* previous = g_utf8_find_prev_char(a, b);
        if (!previous || letter(g_utf8_get_char(previous))) break;
        b = previous;
    }
    if (b - a < 4) return out;
    for (const char* p = a; p < b; p = g_utf8_next_char(p))
        if (!letter(g_utf8_get_char(p))) return out;  // digits, hyphens, apostrophes: left whole
    HyphenDict* dict = dictionary(language);
    if (!dict) return out;

    // The tables are lower case; a case change that alters the length (rare)
    // would move every offset, so such a word stays whole.
    gchar* lower = g_utf8_strdown(a, b - a);
    const std::string core(lower);
    g_free(lower);
    if (core.size() != std::size_t(b - a)) return out;
    std::vector<char> points(core.size() + 5, 0);
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    const int failed =
        hnj_hyphen_hyphenate2(dict, core.data(), int(core.size()), points.data(), nullptr, &rep, &pos, &cut);
    if (rep) {
        for (std::size_t i = 0; i < core.size(); ++i) free(rep[i]);
        free(rep);
    }
    free(pos);
    free(cut);
    if (failed) return out;

    const long letters = g_utf8_strlen(core.data(), gssize(core.size()));
    const long left = std::max<long>(2, dict->lhmin), right = std::max<long>(2, dict->rhmin);
    std::string result(begin, a);
    long count = 0;
    for (const char* p = a; p < b;) {
        const char* next = g_utf8_next_char(p);
        result.append(p, next);
        ++count;
        // A UTF-8 table marks its points by character, not by byte.
        if ((points[std::size_t(count - 1)] & 1) && count >= left && letters - count >= right) result += kSoftHyphen;
        p = next;
    }
    result.append(b, end);
    return result;
}

}  // namespace tovik::draw
