#pragma once

#include <string>

namespace nimbra {

// Six random letters and digits for the name of a temporary file written beside its target: opened
// with O_EXCL, a name taken by another writer is simply drawn again.
std::string RandomNameSuffix();

}  // namespace nimbra
