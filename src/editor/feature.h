#pragma once
// A feature object: one concern of the Editor (exports, the account, the
// agent, …) with its own state, commands and signals. The Editor core owns
// it and hands it out (`editor.exports()`); it lives on the main thread as
// long as its editor and reaches the project, `work` and the error through
// the core.
#include <QObject>

namespace tovik {

class Editor;

class Feature : public QObject {
public:
    explicit Feature(Editor& editor) : editor_(editor) {}
    Editor& editor() const { return editor_; }

protected:
    Editor& editor_;

    template <class T, class V, class Owner>
    void assign(T& field, V&& value, void (Owner::*changed)()) {
        field = std::forward<V>(value);
        emit(static_cast<Owner*>(this)->*changed)();
    }
};

}  // namespace tovik
