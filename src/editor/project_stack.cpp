/*
 * Packs each pushed project into an entry of shared pointers and rebuilds a full project when one
 * is read back. A push splits the project into words, clips, overlays and a remainder, compares
 * each with the state below and reuses what is equal. Reading copies everything out again, so
 * changing the returned project leaves the stored states alone. The shared pieces are const
 * because several states, even in two stacks, may point at the same one.
 */
#include "editor/project_stack.h"

#include <set>
#include <tuple>
#include <type_traits>

namespace tovik {

namespace {

template <class T>
using ElementList = std::vector<std::shared_ptr<const T>>;

// `list` as shared elements: the element of `near` at the same place, or at
// the place shifted by the change in length (one insertion or removal moves
// everything after it), when equal; a new one otherwise. The whole `near`
// list when every element matches in place.
template <class T>
std::shared_ptr<const ElementList<T>> share(const std::vector<T>& list,
                                            const std::shared_ptr<const ElementList<T>>& near) {
    auto out = std::make_shared<ElementList<T>>();
    out->reserve(list.size());
    if (!near) {
        for (const auto& element : list) out->push_back(std::make_shared<const T>(element));
        return out;
    }
    const ElementList<T>& old = *near;
    // From old [a b c] to new [a x b c] the shift is 3 - 4 = -1: x matches neither old[1] nor
    // old[0] and gets a new element, while b at 2 finds old[1] and c at 3 finds old[2]. Signed,
    // since j can fall below zero.
    const long shift = long(old.size()) - long(list.size());
    bool allInPlace = old.size() == list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        if (i < old.size() && *old[i] == list[i]) {
            out->push_back(old[i]);
            continue;
        }
        allInPlace = false;
        long j = long(i) + shift;
        if (shift != 0 && j >= 0 && size_t(j) < old.size() && *old[size_t(j)] == list[i])
            out->push_back(old[size_t(j)]);
        else
            out->push_back(std::make_shared<const T>(list[i]));
    }
    if (allInPlace) return near;
    return out;
}

// The project without its three big lists, which are copied no further.
Project restOf(const Project& p) {
    Project rest;
    std::apply(
        [&](const auto&... f) {
            auto copy = [&](const auto& field) {
                using Member = std::remove_cvref_t<decltype(p.*(field.member))>;
                // Fields are told apart by type, so a new field of one of these three types would
                // be skipped too and must then be stored and unpacked on its own.
                if constexpr (!std::is_same_v<Member, std::vector<Word>> && !std::is_same_v<Member, std::vector<Clip>> &&
                              !std::is_same_v<Member, std::vector<Overlay>>)
                    rest.*(field.member) = p.*(field.member);
            };
            (copy(f), ...);
        },
        Project::fields());
    return rest;
}

template <class T>
std::vector<T> unshared(const ElementList<T>& list) {
    std::vector<T> out;
    out.reserve(list.size());
    for (const auto& element : list) out.push_back(*element);
    return out;
}

}  // namespace

void ProjectStack::push(const Project& project, const ProjectStack* near) {
    const Entry* below = !entries_.empty() ? &entries_.back()
                         : near && !near->entries_.empty() ? &near->entries_.back()
                                                           : nullptr;
    Entry entry;
    Project rest = restOf(project);
    // `rest` is moved from only when it differs; an equal one is dropped and the entry below lends
    // its own.
    entry.rest = below && *below->rest == rest ? below->rest : std::make_shared<const Project>(std::move(rest));
    entry.words = share(project.words, below ? below->words : nullptr);
    entry.clips = share(project.clips, below ? below->clips : nullptr);
    entry.overlays = share(project.overlays, below ? below->overlays : nullptr);
    entries_.push_back(std::move(entry));
}

Project ProjectStack::unpack(const Entry& entry) {
    Project p = *entry.rest;
    p.words = unshared(*entry.words);
    p.clips = unshared(*entry.clips);
    p.overlays = unshared(*entry.overlays);
    return p;
}

std::shared_ptr<const Project> ProjectStack::pop() {
    auto p = std::make_shared<const Project>(unpack(entries_.back()));
    entries_.pop_back();
    return p;
}

Project ProjectStack::top() const { return unpack(entries_.back()); }

ProjectStack::Footprint ProjectStack::footprint() const {
    // Counted by address, not value: two states of three words that differ in one word hold 4.
    std::set<const void*> words, clips, overlays;
    for (const auto& e : entries_) {
        for (const auto& w : *e.words) words.insert(w.get());
        for (const auto& c : *e.clips) clips.insert(c.get());
        for (const auto& o : *e.overlays) overlays.insert(o.get());
    }
    return {words.size(), clips.size(), overlays.size()};
}

}  // namespace tovik
