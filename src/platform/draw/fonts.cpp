/*
 * Asks fontconfig once for every family name and keeps the sorted list for the rest of the run, so
 * fonts installed later are not seen. Lookups are binary searches in that list.
 */
#include "platform/draw/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

namespace tovik::draw {

const std::vector<std::string>& installedFamilies() {
    static const std::vector<std::string> families = [] {
        std::vector<std::string> out;
        // An empty pattern matches every font, and the object set asks for the family names alone.
        std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
        std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                            FcObjectSetDestroy);
        std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(
            FcFontList(nullptr, pattern.get(), objects.get()), FcFontSetDestroy);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* name = nullptr;
                // A face may carry several family names, so n runs until there is no match. The
                // strings belong to the set and are copied before it is freed.
                for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n)
                    out.emplace_back(reinterpret_cast<const char*>(name));
            }
        }
        // Both std::unique and the search in hasFamily depend on this order.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }();
    return families;
}

bool hasFamily(std::string_view family) {
    const auto& all = installedFamilies();
    return std::binary_search(all.begin(), all.end(), family, std::less<>());
}

}  // namespace tovik::draw
