/*
 * Loads a shared library on the first request for one of its functions, then looks the function up
 * by name on every call.
 */
#include "platform/media/lazy_library.h"

#include "document/tovik_error.h"

#include <dlfcn.h>

#include <mutex>

namespace tovik::media {

namespace {

std::mutex opening;

}  // namespace

void* LazyLibrary::function(const char* name, const std::string& sentence) {
    void* handle = nullptr;
    {
        std::lock_guard lock(opening);
        // Never closed: its functions may be held anywhere until the end.
        if (!handle_ && failure_.empty()) {
            handle_ = ::dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle_) {
                const char* why = ::dlerror();
                // A non-empty failure_ keeps later calls from trying dlopen again; they throw with
                // this same text.
                failure_ = soname_ + ": " + (why ? why : "o dlopen falhou");
            }
        }
        if (!handle_) throw TovikError(sentence, failure_);
        // Copied under the lock, so dlsym can run after it is released.
        handle = handle_;
    }
    void* found = ::dlsym(handle, name);
    if (!found) throw TovikError(sentence, soname_ + " não tem " + name);
    return found;
}

}  // namespace tovik::media
