/*
 * Stores the pause value, then wakes any sleeps waiting on the stop flag.
 */
#include "link/pause_flag.h"

namespace nimbra {

PauseFlag& PauseFlag::operator=(bool value) {
    value_.store(value);
    stopped_.Recheck();
    return *this;
}

}  // namespace nimbra
