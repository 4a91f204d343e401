#pragma once
// A fresh folder in the system's temporary folder, named by a prefix and a
// UUID, removed with everything in it when this object goes.
#include "document/tovik_error.h"
#include "document/uuid.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace tovik {

struct PastaTemporaria {
    std::filesystem::path path;

    explicit PastaTemporaria(const std::string& prefix)
        : path(std::filesystem::temp_directory_path() / (prefix + Uuid::random().text())) {
        std::error_code ec;
        if (!std::filesystem::create_directory(path, ec) || ec)
            throw TovikError("Não consegui criar uma pasta temporária.", ec.message());
    }
    ~PastaTemporaria() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;
};

}  // namespace tovik
