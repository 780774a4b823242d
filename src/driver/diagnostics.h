// Error and warning reports with the file name, line and message number.
#pragma once

#include "driver/context.h"

extern const char* const empty_text;

void emit_error(Context& ctx, int kind, int number, const char* message, const char* item);
void emit_error_fmt(Context& ctx, int kind, int number, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void emit_warning(Context& ctx, int number, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// "missing '%s' %s" with the character named and an empty text, as most
// syntax reports of a missing delimiter read.
void emit_missing(Context& ctx, int number, const char* what);
