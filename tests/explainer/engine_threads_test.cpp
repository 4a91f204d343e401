// The engine on a worker: a thread with a context of its own runs beside the
// shared one; a thread without one is refused instead of touching an engine
// that belongs to another thread.
#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "explainer/explicativo.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace tovik {
namespace {

const Json kRoteiro = {{"cenas", {{{"tipo", "frase"}, {"fala", "um dois tres"}}}}};

TEST(ExplainerThreads, AWorkerRunsTheEngineInAContextOfItsOwn) {
    const std::string aqui = Explicativo::narracao(kRoteiro);  // the shared context is this thread's
    std::string refused, own, nested;
    std::thread worker([&] {
        try {
            Explicativo::narracao(kRoteiro);
        } catch (const TovikError& e) {
            refused = e.what();
        }
        Explicativo::MotorDaThread motor;
        own = Explicativo::narracao(kRoteiro);
        {
            Explicativo::MotorDaThread inside;  // adds nothing: the outer one stays in use
        }
        nested = Explicativo::narracao(kRoteiro);
    });
    // The shared context keeps answering here while the worker has its own.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Explicativo::narracao(kRoteiro), aqui);
    worker.join();
    EXPECT_EQ(refused, "O motor do explicativo falhou: Error: chamada fora da linha do motor");
    EXPECT_EQ(own, aqui);
    EXPECT_EQ(nested, aqui);
}

}  // namespace
}  // namespace tovik
