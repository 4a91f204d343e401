#pragma once
// A run never writes over what it reads: its output or its saved project
// (`--salvar`) being one of its inputs, or each other, ends the run with
// its sentence before anything is written.
#include "featurerun/run.h"

namespace tovik::featurerun {

// The files the command line names for the run to read.
std::vector<std::filesystem::path> namedInputs(const Inputs& in);

// Throws TovikError when the output or `--salvar` is one of the named
// inputs, one of `project`'s files when given, or the other.
void refuseOverwrites(const Inputs& in, const Project* project = nullptr);

}  // namespace tovik::featurerun
