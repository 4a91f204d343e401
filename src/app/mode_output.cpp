#include "app/mode_output.h"

#include "document/tovik_error.h"
#include "platform/log/log.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace tovik {

void printLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int printError(std::string_view sentence) {
    // The run's end goes to the log too; a failure's detail is logged where it was caught.
    diagnosis::note("ERRO: " + std::string(sentence), {});
    printLine("ERRO: " + diagnosis::redacted(sentence));
    return 1;
}

int printFailure(std::exception_ptr error) {
    constexpr std::string_view unexpected = "Algo deu errado: o modo parou por uma falha inesperada.";
    try {
        std::rethrow_exception(error);
    } catch (const TovikError& e) {
        diagnosis::note(e);
        // The detail may quote a peer's answer, and a peer may quote a key back.
        if (!e.detail().empty()) std::fprintf(stderr, "%s\n", diagnosis::redacted(e.detail()).c_str());
        return printError(e.what());
    } catch (const std::exception& e) {
        diagnosis::note(e);
        std::fprintf(stderr, "%s\n", diagnosis::redacted(e.what()).c_str());
    } catch (...) {
        diagnosis::note(unexpected, "uma exceção que não é std::exception");
        std::fprintf(stderr, "uma exceção que não é std::exception\n");
    }
    return printError(unexpected);
}

void printNotDrawn(const std::vector<std::string>& sentences) {
    std::vector<std::string> said;
    for (const std::string& sentence : sentences) {
        if (std::find(said.begin(), said.end(), sentence) != said.end()) continue;
        said.push_back(sentence);
        std::fprintf(stderr, "%s\n", sentence.c_str());
    }
    std::fflush(stderr);
}

}  // namespace tovik
