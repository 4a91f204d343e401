#pragma once
// The scripted run's flags whose value is a name (a sound, a transition, a
// look, an animation, a layout…): the words each accepts, read by the steps
// and checked with the command line, so a misspelt name ends the run before
// any work instead of being dropped or failing the export at the end.
#include "document/enums.h"
#include "featurerun/run.h"

#include <optional>
#include <string>

namespace tovik::featurerun {

// "--layout": "janela" or "dividida".
std::optional<MediaLayout> layoutWord(const std::optional<std::string>& word);
// "--forma": "circulo", "seta" or "linha".
std::optional<ShapeKind> shapeWord(const std::string& word);
// "--motion-tema": "claro" or "preto".
std::optional<MotionTheme> themeWord(const std::optional<std::string>& word);

// Throws TovikError naming the flag, the value and the accepted names for
// the first name-valued flag whose value names nothing.
void checkNames(const Inputs& in);

}  // namespace tovik::featurerun
