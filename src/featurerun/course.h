#pragma once
// The course of a video run: one ordered table of steps over one working
// project. The first step that throws ends the run; its error leaves
// `runCourse` unchanged for the caller's "ERRO:" line.
#include "featurerun/run.h"

#include <string_view>
#include <vector>

namespace tovik::featurerun {

struct NamedStep {
    std::string_view name;  // for timing figures
    Step step;
};

const std::vector<NamedStep>& videoCourse();

// Every step of `videoCourse` in order. With MERVEX_TIMING set, each step's
// wall seconds go to standard error.
QCoro::Task<void> runCourse(Run& run);

}  // namespace tovik::featurerun
