#pragma once

#include <atomic>
#include <mutex>
#include <string_view>
#include <utility>

namespace nimbra {

inline constexpr int kNoPendingWrite = 0xFFFF;

// The I2C panel's values, set on the user-interface thread and read by the bridge worker.
struct I2cValues {
    std::atomic<int> addr7bit{142};
    std::atomic<int> addr7bit2{128};
    std::atomic<int> addr7bit3{129};
    std::atomic<int> addr7bit4{130};
    std::atomic<int> addr7bit5{131};
    std::atomic<int> readLength{8};
    std::atomic<int> byteIndex{0};

    // The two write values travel together, so a write is never sent with half of its values.
    void SetPendingWrite(int write1, int write2) {
        std::lock_guard lock(writeMutex_);
        write1_ = write1;
        write2_ = write2;
    }
    // The pending values, leaving none pending: a write is sent at most once.
    std::pair<int, int> TakePendingWrite() {
        std::lock_guard lock(writeMutex_);
        return {std::exchange(write1_, kNoPendingWrite), std::exchange(write2_, kNoPendingWrite)};
    }

  private:
    std::mutex writeMutex_;
    int write1_ = kNoPendingWrite;
    int write2_ = kNoPendingWrite;
};

// Field texts are read as far as they form a number: "1Az" reads 0x1A, "" and "z" read 0.
// Hexadecimal accepts an optional 0x; both accept leading blanks and a sign. Out-of-range numbers
// saturate.
int ParseHexPrefix(std::string_view text);
int ParseDecimalPrefix(std::string_view text);

}  // namespace nimbra
