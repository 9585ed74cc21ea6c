#pragma once

// The printing functions the program exports under C names, so that other modules loaded into the
// process print into the same console and log file.
extern "C" {
void* startConsoleWin(int width, int height, const char* title);
int orvel_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int orvel_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
int orvel_fileclose();
int array_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int array_write(const char* format, ...) __attribute__((format(printf, 1, 2)));
int array_fileclose();
void Goto_XY(int x, int y);
}
