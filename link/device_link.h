#pragma once

#include "link/frame_assembler.h"
#include "link/frame_queue.h"
#include "link/frame_recorder.h"
#include "link/i2c_values.h"
#include "link/payload_tap.h"
#include "link/reply_assembler.h"
#include "link/run_flags.h"
#include "link/serial_link.h"
#include "link/shared_declared_length.h"

namespace nimbra {

// Everything between the serial port and the decoder, created once by the application (or a test)
// and handed to the run controller, the windows and playback.
struct DeviceLink {
    explicit DeviceLink(SerialPortBackend& backend)
        : serial(backend, assembler, replies, flags.protocolMode) {}

    RunFlags flags;
    I2cValues i2c;
    FrameQueue frames;
    FrameRecorder recorder;
    // Read by the channel view; published by the assembler and by playback.
    SharedDeclaredLength declaredLength;
    FrameAssembler assembler{frames, &recorder, &declaredLength};
    ReplyAssembler replies;
    SerialLink serial;
    // When set before a run starts, gets a copy of every payload the run decodes.
    PayloadTap* decodedPayloads = nullptr;
};

}  // namespace nimbra
