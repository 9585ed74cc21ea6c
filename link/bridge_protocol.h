#pragma once

#include <chrono>
#include <string_view>

#include "link/console_output.h"
#include "link/i2c_values.h"
#include "link/reply_assembler.h"
#include "link/run_flags.h"
#include "link/text_sender.h"

namespace nimbra {

// Drives the serial-to-I2C bridge board: one command, one awaited reply. Used by the bridge worker,
// and for switching the bridge off by whoever stops a run.
class BridgeProtocol {
  public:
    static constexpr std::chrono::milliseconds kReplyTimeout{2000};
    static constexpr std::chrono::milliseconds kWriteReplyTimeout{1000};
    // How much longer a reply still awaited from an earlier command may take before the next command.
    static constexpr std::chrono::milliseconds kEarlierReplyGrace{100};
    // How often a waiting exchange looks for its reply. No exchange ends sooner, however quickly the
    // bridge answers, which keeps polling to about a hundred exchanges a second; only a stop (or a
    // lost port, which stops the run) ends the wait at once.
    static constexpr std::chrono::milliseconds kReplyCheck{10};

    BridgeProtocol(RunFlags& flags, I2cValues& values, ReplyAssembler& replies, TextSender& sender,
                   ConsoleOutput& console);

    // Sends the command (nothing when it is empty) and waits for the next reply; the state after it.
    // Still Waiting when the run was stopped before the reply came: the exchange was abandoned.
    ReplyState Exchange(std::string_view command, std::chrono::milliseconds timeout);
    // Off, set device, run. False, with the run marked stopped, when the bridge does not answer or the
    // run is stopped meanwhile.
    bool BridgeStart(int modelIndex);
    void SendDeviceAddress();
    void PendingWrite();
    // The pending write, if any, then one read. A read not answered within kReplyTimeout marks the run
    // stopped, as BridgeStart does: the bridge has stopped answering.
    void PollOnce();
    // Switches the bridge off in the bridge modes; does nothing in UART mode or when the port cannot
    // take the off command (closed or lost), as there is nothing to wait for then.
    void BridgeOff();

  private:
    void AwaitEarlierReply();
    // Sleeps kReplyCheck at a time until the reply settles; marks a time-out when none came in time.
    ReplyState AwaitReply(std::chrono::milliseconds timeout);

    RunFlags& flags_;
    I2cValues& values_;
    ReplyAssembler& replies_;
    TextSender& sender_;
    ConsoleOutput& console_;
};

}  // namespace nimbra
