#pragma once
// An undo or redo stack of whole project states that keeps each state
// compactly: its words, clips and overlays are shared, element by element,
// with the state below it where they are equal (the list itself when all
// are), and the rest of the project with it when equal. A trim in a
// 5,000-word project adds the changed clips and one list of pointers, not
// another copy of every word. Nothing is ever trimmed from the stack, so
// this is what keeps a long history affordable.
//
//   state 2   words ─► [w0][w1'][w2] …      clips ─► (shared list)
//                        │        │
//   state 1   words ─► [w0][w1 ][w2] …      clips ─► (shared list)
#include "document/project.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace tovik {

class ProjectStack {
public:
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }

    // Keeps `project` on top, sharing what it has in common with the top
    // state, or with `near`'s top when this stack is empty.
    void push(const Project& project, const ProjectStack* near = nullptr);
    // The top state as a project of its own; the stack must not be empty.
    std::shared_ptr<const Project> pop();
    // The top state, unpacked; the stack must not be empty.
    Project top() const;

    // How many distinct words, clips and overlays the whole stack holds
    // (what it costs beyond one pointer per element and state).
    struct Footprint {
        std::size_t words = 0;
        std::size_t clips = 0;
        std::size_t overlays = 0;
    };
    Footprint footprint() const;

private:
    template <class T>
    using Shared = std::shared_ptr<const std::vector<std::shared_ptr<const T>>>;

    struct Entry {
        std::shared_ptr<const Project> rest;  // words, clips and overlays left empty
        Shared<Word> words;
        Shared<Clip> clips;
        Shared<Overlay> overlays;
    };

    static Project unpack(const Entry& entry);
    std::vector<Entry> entries_;
};

}  // namespace tovik
