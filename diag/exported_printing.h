#pragma once

// The printing functions the program exports under C names, so that other modules loaded into the
// process print into the same console and log file. The program has to be linked with its symbols
// exported (-rdynamic) for them to be found.
//
// The printing functions format into a 65536-byte buffer, cut a longer text to fit, and return the
// count vsnprintf gives whether or not anything was written. The array_ pair is never opened, so its
// output is discarded. Goto_XY counts column and row from 1 and does nothing without a console.
#define NIMBRA_EXPORT __attribute__((visibility("default")))

extern "C" {
NIMBRA_EXPORT void* startConsoleWin(int width, int height, const char* title);
NIMBRA_EXPORT int orvel_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
NIMBRA_EXPORT int orvel_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
NIMBRA_EXPORT int orvel_fileclose();
NIMBRA_EXPORT int array_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
NIMBRA_EXPORT int array_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
NIMBRA_EXPORT int array_fileclose();
NIMBRA_EXPORT void Goto_XY(int x, int y);
}
