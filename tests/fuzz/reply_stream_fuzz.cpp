// Arbitrary bytes from the bridge board through the reply assembler.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "link/reply_assembler.h"
#include "tests/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nimbra;
    ReplyAssembler assembler;
    ByteQueue queue;
    const bool hasZeroByte = std::memchr(data, 0, size) != nullptr;
    std::size_t offset = 0;
    for (std::size_t read = 1; offset < size; read = read * 7 % 4001 + 1) {
        const std::size_t count = std::min(read, size - offset);
        queue.PushAll(std::span(data + offset, count));
        offset += count;
        while (queue.Count() > 0) {
            assembler.PumpReplyBytes(queue);
            if (assembler.State() != ReplyState::Complete) continue;
            const std::string reply = assembler.ReplyText();
            fuzzing::Require(reply.size() <= ReplyAssembler::kMaxTextBytes, "reply fits its buffer");
            if (reply.size() == ReplyAssembler::kMaxTextBytes) continue;
            // The reply text stops at a zero byte, so only replies without one show where they ended.
            const auto hash = reply.rfind('#');
            fuzzing::Require(hasZeroByte || (hash != std::string::npos && hash + 3 == reply.size()),
                             "a reply ends two bytes after its last '#'");
            assembler.Reset();
        }
    }
    return 0;
}
