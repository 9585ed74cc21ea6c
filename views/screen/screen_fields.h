#pragma once

#include <string>

namespace nimbra {

// The texts of the screen view's fields that its cycles write; the window shows them.
struct ScreenFields {
    std::string status;      // the status line
    std::string touchCount;  // TCnt
    std::string sizeX;       // the X field
    std::string sizeY;       // the Y field
    friend bool operator==(const ScreenFields&, const ScreenFields&) = default;
};

}  // namespace nimbra
