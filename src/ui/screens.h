#pragma once
// The screens a window is made of, each built over the window's Editor by
// its own file in the folder of its area: the one index of them, so that
// a screen opens another without reaching into that area's files. A screen
// reads the Editor, listens to the signals it needs and calls one Editor
// method per control; it keeps no copy of the project.
#include "document/json_fwd.h"

#include <QDialog>
#include <QWidget>

#include <memory>

namespace tovik {
class AccountLink;
class Editor;
}  // namespace tovik

namespace tovik::ui {

// Start screen (home/home.cpp).
QWidget* makeHome(Editor& ed, QWidget* parent);
// The studio's top bar, tab rail and library frame (shell/top_bar.cpp, library/library.cpp).
QWidget* makeTopBar(Editor& ed, QWidget* parent);
QWidget* makeRail(Editor& ed, QWidget* parent);
QWidget* makeLibrary(Editor& ed, QWidget* parent);
// The captions tab: scope, caption text, preset gallery, colours, animation,
// place, and the settings of all captions; while there are no words, the
// speech language and generating them (captions/captions_panel.cpp).
QWidget* makeCaptionsPanel(Editor& ed, QWidget* parent);
// The AI tab: the client request, the assistant, the provider, the chat
// editing, the check-up, the Shorts cuts and the AI features (ai/ai_panel.cpp).
QWidget* makeAiPanel(Editor& ed, QWidget* parent);
// The strip under the preview: time, interval, format, guides, play (player/transport.cpp).
QWidget* makeTransport(Editor& ed, QWidget* parent);
// The export queue's status (shell/exports_view.cpp).
QWidget* makeExportsView(Editor& ed, QWidget* parent);
// Sheets (sheets/versions_sheet.cpp, sheets/shortcuts_sheet.cpp).
QDialog* makeVersionsSheet(Editor& ed, QWidget* parent);
QDialog* makeShortcutsSheet(QWidget* parent);
// The files of a project being opened that are not at their place (sheets/missing_sheet.cpp).
QDialog* makeMissingSheet(Editor& ed, QWidget* parent);
// The ways to get the finished video out (sheets/export_sheet.cpp).
QDialog* makeExportSheet(Editor& ed, QWidget* parent);
// The computer's voice reads a text into the video (sheets/narration_sheet.cpp).
QDialog* makeNarrationSheet(Editor& ed, QWidget* parent);
// Takes of the camera and microphone with a teleprompter (sheets/recorder_sheet.cpp).
QDialog* makeRecorderSheet(Editor& ed, QWidget* parent);
// The saved reference analyses, and the open one (sheets/reference_sheets.cpp).
QDialog* makeReferencesSheet(Editor& ed, QWidget* parent);
QDialog* makeReferenceSheet(Editor& ed, QWidget* parent);
// The account: the sign-in sheet and the header's account control
// (sheets/login_sheet.cpp).
QDialog* makeLoginSheet(Editor& ed, QWidget* parent);
// The same sheet over an account of its own (the settings window's).
QDialog* makeLoginSheet(std::shared_ptr<AccountLink> account, QWidget* parent);
QWidget* makeContaBotao(Editor& ed, QWidget* parent);
// The cloud box: quota and the two folders (sheets/box_sheet.cpp).
QDialog* makeBoxSheet(Editor& ed, QWidget* parent);
// Publishing the project as an Instagram Reel, and the backend's queue
// (sheets/scheduling_sheet.cpp).
QDialog* makeAgendarSheet(Editor& ed, QWidget* parent);
// Paint an object on the frame under the playhead and remove it from the
// whole video (sheets/removal_sheet.cpp).
QDialog* makeRemoverScreen(Editor& ed, QWidget* parent);
// The explainer video: script, lines, narration file, render (sheets/explainer_sheet.cpp).
// `inicial`: a script to start from (none from the window).
QDialog* makeExplicativoSheet(Editor& ed, QWidget* parent, const Json* inicial = nullptr);

}  // namespace tovik::ui
