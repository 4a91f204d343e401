/*
 * Sends formatted text meant for stderr to a sink once one is named, and everything else to
 * `vfprintf`.
 */
#include "ggml_complaints.h"

#include <stdarg.h>
#include <stdatomic.h>

static _Atomic(mervex_ggml_complaint_sink) named;

void mervex_ggml_complaints_to(mervex_ggml_complaint_sink sink) { atomic_store(&named, sink); }

int mervex_ggml_fprintf(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const mervex_ggml_complaint_sink sink = atomic_load(&named);
    int written;
    if (stream == stderr && sink) {
        /* Longer text reaches the sink cut to 1023 characters, while the return value is the uncut
           length. */
        char text[1024];
        written = vsnprintf(text, sizeof text, format, args);
        sink(text);
    } else {
        written = vfprintf(stream, format, args);
    }
    va_end(args);
    return written;
}
