#pragma once
// The window-wide preferences that several windows show at once: one object
// per process that reads and writes them in the user's settings and tells
// every window when one changes.
#include <QObject>

namespace tovik::ui {

class Preferences : public QObject {
    Q_OBJECT
public:
    static Preferences& shared();

    // "areaSegura": the 9:16 safe-area guide over the preview. Read from the
    // settings once; the preview asks for it on every frame.
    bool areaSegura() const { return areaSegura_; }
    void setAreaSegura(bool on);
    // "guiaVisto" back to false, so the getting-started guide shows again.
    void resetGuide();

signals:
    void areaSeguraChanged(bool on);
    void guideReset();

private:
    Preferences();
    bool areaSegura_ = false;
};

}  // namespace tovik::ui
