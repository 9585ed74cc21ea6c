/*
 * Draws six characters uniformly from 62 letters and digits, with one generator per thread.
 */
#include "link/temporary_name.h"

#include <random>

namespace nimbra {

std::string RandomNameSuffix() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    // sizeof counts the closing null, so the top index is 61.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(6, ' ');
    for (char& letter : suffix) letter = kLetters[pick(generator)];
    return suffix;
}

}  // namespace nimbra
