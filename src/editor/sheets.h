#pragma once
// Which sheets of the window are open: one flag each, set by commands (the
// sign-in sheet when a request needs an account) and by the window when the
// user closes one. The window opens and closes its dialogs from these.
#include "editor/feature.h"

namespace tovik {

class Sheets : public Feature {
    Q_OBJECT

public:
    using Feature::Feature;

#define TOVIK_SHEET(name, Name)                                     \
    bool name() const { return name##_; }                            \
    void set##Name(bool v) { assign(name##_, v, &Sheets::name##Changed); }

    TOVIK_SHEET(exportarOpen, ExportarOpen)
    TOVIK_SHEET(velocidadeOpen, VelocidadeOpen)
    TOVIK_SHEET(removerOpen, RemoverOpen)
    TOVIK_SHEET(loginOpen, LoginOpen)
    TOVIK_SHEET(instagramOpen, InstagramOpen)
    TOVIK_SHEET(versionsOpen, VersionsOpen)
    TOVIK_SHEET(boxOpen, BoxOpen)
    TOVIK_SHEET(referenciasOpen, ReferenciasOpen)
    TOVIK_SHEET(recorderOpen, RecorderOpen)
    TOVIK_SHEET(narrationOpen, NarrationOpen)
    TOVIK_SHEET(explicativoOpen, ExplicativoOpen)
    TOVIK_SHEET(shortcutsOpen, ShortcutsOpen)
#undef TOVIK_SHEET

signals:
    void exportarOpenChanged();
    void velocidadeOpenChanged();
    void removerOpenChanged();
    void loginOpenChanged();
    void instagramOpenChanged();
    void versionsOpenChanged();
    void boxOpenChanged();
    void referenciasOpenChanged();
    void recorderOpenChanged();
    void narrationOpenChanged();
    void explicativoOpenChanged();
    void shortcutsOpenChanged();

private:
    bool exportarOpen_ = false;
    bool velocidadeOpen_ = false;
    bool removerOpen_ = false;
    bool loginOpen_ = false;
    bool instagramOpen_ = false;
    bool versionsOpen_ = false;
    bool boxOpen_ = false;
    bool referenciasOpen_ = false;
    bool recorderOpen_ = false;
    bool narrationOpen_ = false;
    bool explicativoOpen_ = false;
    bool shortcutsOpen_ = false;
};

}  // namespace tovik
