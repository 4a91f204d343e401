#pragma once
// The headless command-line modes. Each prints its lines to standard output
// and ends with a status: 0 on success, 1 after an "ERRO:" line, so a
// failure never reads as success to a script.
#include "app/mode_output.h"
#include "app/mode_table.h"

#include <qcoro/qcorotask.h>

#include <string>
#include <string_view>
#include <vector>

namespace tovik {

// Runs the mode on the running Qt event loop and gives its exit status; any
// exception ends it with an "ERRO:" line and status 1.
QCoro::Task<int> runMode(ModeCall call, std::vector<std::string> args);

// --roteiro topic: the teleprompter script.
QCoro::Task<int> runRoteiro(std::vector<std::string> args, std::size_t k);
// --lote folder video…: the batch edit, then its summary line.
QCoro::Task<int> runLote(std::vector<std::string> args, std::size_t k);
// --amostras-legenda / --amostras-texto picture: the contact sheet of the
// caption styles or text looks, then "amostras: N"; runs at once.
int runAmostras(const std::vector<std::string>& args, std::size_t k);

// --amostras-motion picture [claro|preto] [janela]: a still of every motion
// template side by side, then "amostras de motion: N"; a failed still ends
// with "ERRO:" and status 1.
int runAmostrasMotion(const std::vector<std::string>& args, std::size_t k);

// --amostra-inicio picture [width]: the start screen as PNG (needs a QApplication).
QCoro::Task<int> runAmostraInicio(std::vector<std::string> args, std::size_t k);

// --referencia video [--sem-fala]: the analysis of a reference video.
QCoro::Task<int> runReferencia(std::vector<std::string> args, std::size_t k);

// --teste input output …: one action on a saved project.
QCoro::Task<int> runTeste(std::vector<std::string> args, std::size_t k);

// --remover video x y w h output [seconds] [--guardar]: the object in the
// box (fractions of the frame from its top-left corner) removed from the
// whole video; an "ERRO:" line for a box that is not four numbers inside
// the frame.
int runRemover(const std::vector<std::string>& args, std::size_t k);

// --explicativo-roteiro subject [business] [word]: the explainer script the
// AI writes, as compact JSON, then "erros: [...]".
QCoro::Task<int> runExplicativoRoteiro(std::vector<std::string> args, std::size_t k);

// --explicativo-video script narration output [--sem-legenda]: the movie,
// its progress lines, then "explicativo: <path> N s".
QCoro::Task<int> runExplicativoVideo(std::vector<std::string> args, std::size_t k);

// --amostra-explicativo script picture: the explainer screen as PNG (needs
// a QApplication).
QCoro::Task<int> runAmostraExplicativo(std::vector<std::string> args, std::size_t k);

// Whether the mode draws widgets, and so needs a QApplication.
bool needsWidgets(Mode mode);

// Whether the process may end as soon as the mode's status is known, with
// no teardown: by then every file it wrote is closed and every line it says
// is out, and freeing its caches and joining its threads only lengthened a
// batch someone waits for.
bool leavesAtOnce(Mode mode);

}  // namespace tovik
