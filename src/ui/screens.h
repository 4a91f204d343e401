#pragma once
// The screens a window is made of, each built over the window's Editor by
// its own file. A screen reads the Editor, listens to the signals it needs
// and calls one Editor method per control; it keeps no copy of the project.
#include "document/json_fwd.h"

#include <QDialog>
#include <QWidget>

#include <memory>

namespace tovik {
class AccountLink;
class Editor;
}  // namespace tovik

namespace tovik::ui {

// Start screen (home.cpp).
QWidget* makeHome(Editor& ed, QWidget* parent);
// The studio's top bar, tab rail and library frame (top_bar.cpp, library.cpp).
QWidget* makeTopBar(Editor& ed, QWidget* parent);
QWidget* makeRail(Editor& ed, QWidget* parent);
QWidget* makeLibrary(Editor& ed, QWidget* parent);
// The captions tab: scope, caption text, preset gallery, colours, animation,
// place, and the settings of all captions; while there are no words, the
// speech language and generating them (captions_panel.cpp).
QWidget* makeCaptionsPanel(Editor& ed, QWidget* parent);
// The AI tab: the client request, the assistant, the provider, the chat
// editing, the check-up, the Shorts cuts and the AI features (ai_panel.cpp).
QWidget* makeAiPanel(Editor& ed, QWidget* parent);
// The strip under the preview: time, interval, format, guides, play (transport.cpp).
QWidget* makeTransport(Editor& ed, QWidget* parent);
// The export queue's status (exports_view.cpp).
QWidget* makeExportsView(Editor& ed, QWidget* parent);
// Sheets (versions_sheet.cpp, shortcuts_sheet.cpp).
QDialog* makeVersionsSheet(Editor& ed, QWidget* parent);
QDialog* makeShortcutsSheet(QWidget* parent);
// The ways to get the finished video out (export_sheet.cpp).
QDialog* makeExportSheet(Editor& ed, QWidget* parent);
// The computer's voice reads a text into the video (narration_sheet.cpp).
QDialog* makeNarrationSheet(Editor& ed, QWidget* parent);
// Takes of the camera and microphone with a teleprompter (recorder_screen.cpp).
QDialog* makeRecorderSheet(Editor& ed, QWidget* parent);
// The saved reference analyses, and the open one (reference_sheets.cpp).
QDialog* makeReferencesSheet(Editor& ed, QWidget* parent);
QDialog* makeReferenceSheet(Editor& ed, QWidget* parent);
// The account: the sign-in sheet and the header's account control
// (login_sheet.cpp).
QDialog* makeLoginSheet(Editor& ed, QWidget* parent);
// The same sheet over an account of its own (the settings window's).
QDialog* makeLoginSheet(std::shared_ptr<AccountLink> account, QWidget* parent);
QWidget* makeContaBotao(Editor& ed, QWidget* parent);
// The cloud box: quota and the two folders (box_sheet.cpp).
QDialog* makeBoxSheet(Editor& ed, QWidget* parent);
// Publishing the project as an Instagram Reel, and the backend's queue
// (agendar_sheet.cpp).
QDialog* makeAgendarSheet(Editor& ed, QWidget* parent);
// Paint an object on the frame under the playhead and remove it from the
// whole video (remover_screen.cpp).
QDialog* makeRemoverScreen(Editor& ed, QWidget* parent);
// The explainer video: script, lines, narration file, render (explicativo_screen.cpp).
// `inicial`: a script to start from (none from the window).
QDialog* makeExplicativoSheet(Editor& ed, QWidget* parent, const Json* inicial = nullptr);
// A sheet whose subsystem is not in this build: its title and one sentence.
QDialog* makeAbsentSheet(const QString& title, const QString& sentence, QWidget* parent);
// A studio area that a later version fills: one plain sentence.
QWidget* makeAbsentArea(const QString& sentence, QWidget* parent);

}  // namespace tovik::ui
