#pragma once
// Internal: a shared library opened at its first use instead of at the
// program's start. Linked, a library and every library it needs are loaded
// and bound before `main`, on every start, whether or not the run uses them.
#include <string>
#include <utility>

namespace tovik::media {

class LazyLibrary {
public:
    // `soname` as the loader finds it ("libavfilter.so.8"); opened on the
    // first `function`, once per process.
    explicit LazyLibrary(std::string soname) : soname_(std::move(soname)) {}

    // The function `name` of the library, to be cast to its type. Throws
    // TovikError(`sentence`) when the library or the name is not there.
    void* function(const char* name, const std::string& sentence);

private:
    std::string soname_;
    void* handle_ = nullptr;
    std::string failure_;
};

}  // namespace tovik::media

// The function `fn` of `library` with the type its header declares; naming
// it only in `decltype` keeps the linker from needing the library.
#define TOVIK_LAZY_FUNCTION(library, fn, sentence) \
    reinterpret_cast<decltype(&fn)>((library).function(#fn, (sentence)))
