// Read first by ggml's allocator sources (ggml-alloc.c, ggml-backend.c):
// what they write to the terminal (a failed allocation, above all) goes to
// the function the program names instead, so it lands in the diagnosis log.
// Until one is named it still goes to the terminal.
#pragma once
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*mervex_ggml_complaint_sink)(const char* text);
void mervex_ggml_complaints_to(mervex_ggml_complaint_sink sink);
int mervex_ggml_fprintf(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

#ifdef __cplusplus
}
#endif

#ifdef MERVEX_GGML_TAKE_COMPLAINTS
#define fprintf mervex_ggml_fprintf
#endif
