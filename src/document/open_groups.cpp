/*
 * Turns the comma-joined titles into a set and back; each toggle parses the whole text first, so
 * empty pieces and repeats disappear on the rewrite. Titles themselves must hold no comma.
 */
#include "document/open_groups.h"

namespace tovik {

std::set<std::string> openedGroups(std::string_view stored) {
    std::set<std::string> titles;
    size_t start = 0;
    while (start <= stored.size()) {
        size_t end = stored.find(',', start);
        if (end == std::string_view::npos) end = stored.size();
        if (end > start) titles.emplace(stored.substr(start, end - start));
        // After the last piece `end` is the text's size, so `start` passes it and the loop ends.
        start = end + 1;
    }
    return titles;
}

std::string toggledGroups(std::string_view stored, const std::string& title, bool wasOpen) {
    std::set<std::string> titles = openedGroups(stored);
    if (wasOpen)
        titles.erase(title);
    else
        titles.insert(title);
    // std::string compares as unsigned bytes, which for UTF-8 is code point order.
    std::string joined;
    for (const std::string& t : titles) {
        if (!joined.empty()) joined += ',';
        joined += t;
    }
    return joined;
}

}  // namespace tovik
