#pragma once
// Whole-file reads and atomic writes live with the folders layer.
#include "platform/folders/atomic_file.h"
