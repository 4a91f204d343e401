#pragma once
// A read-write handle on one clip or overlay of the Editor's project, found
// by id. The copy it was made from only gives the id and stands in when the
// item is gone: reads then show the copy and writes are dropped, so a late
// slider step never brings a deleted item back. A write replaces the item in
// the published project; the Editor's pause commit makes a drag one undo step.
// Copies of a binding share their item: the inspector points a built section
// at another item of the same kind with `retarget`, and every row follows.
#include "document/clip.h"
#include "document/overlay.h"
#include "document/project.h"
#include "editor/editor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik::ui {

template <class Item>
class ItemBinding {
public:
    ItemBinding(Editor& ed, Item copy) : ed_(&ed), copy_(std::make_shared<Item>(std::move(copy))) {}

    const Uuid& id() const { return copy_->id; }
    Editor& editor() const { return *ed_; }

    // The item as the project has it now, or the copy when it is gone.
    Item get() const {
        if (const Item* live = find(ed_->project())) return *live;
        return *copy_;
    }
    bool exists() const { return find(ed_->project()) != nullptr; }

    // Every copy of this binding now reads and writes `copy`'s item.
    void retarget(Item copy) const { *copy_ = std::move(copy); }

    // Replaces the item; false (and the project untouched) when it is gone.
    bool set(const Item& value) const {
        return edit([&](Item& item) { item = value; });
    }
    // Changes the live item in place; false when it is gone.
    bool edit(const std::function<void(Item&)>& body) const {
        if (!exists()) return false;
        const Uuid id = copy_->id;
        ed_->editProject([&](Project& p) {
            for (Item& item : items(p)) {
                if (item.id == id) {
                    body(item);
                    item.id = id;  // an edit never changes whose item it is
                    return;
                }
            }
        });
        return true;
    }

private:
    static std::vector<Item>& items(Project& p) {
        if constexpr (std::is_same_v<Item, Clip>) return p.clips;
        else return p.overlays;
    }
    static const std::vector<Item>& items(const Project& p) {
        if constexpr (std::is_same_v<Item, Clip>) return p.clips;
        else return p.overlays;
    }
    const Item* find(const Project& p) const {
        for (const Item& item : items(p))
            if (item.id == copy_->id) return &item;
        return nullptr;
    }

    Editor* ed_;
    std::shared_ptr<Item> copy_;
};

using ClipBinding = ItemBinding<Clip>;
using OverlayBinding = ItemBinding<Overlay>;

// The clip's framing on one axis as the viewer sees it (after its quarter
// turns and mirror), 0…1. A write stores both axes.
double framing(const ClipBinding& clip, bool x);
void setFraming(const ClipBinding& clip, bool x, double value);

// An optional text as a plain text: absent reads empty, empty stores absent.
inline std::string textOf(const std::optional<std::string>& value) { return value.value_or(std::string()); }
inline std::optional<std::string> storedText(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace tovik::ui
