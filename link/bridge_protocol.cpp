/*
 * Runs the bridge board's command-and-reply cycle on top of the reply assembler, the text sender
 * and the run flags. Exchange resets the assembler, sends a command and polls for its reply.
 * BridgeStart and PollOnce chain exchanges in a fixed order. Any of them may set flags_.stopped,
 * which ends the current wait and tells the rest of the run to stop.
 */
#include "link/bridge_protocol.h"

#include <algorithm>
#include <thread>

#include "diag/console_log.h"
#include "link/bridge_commands.h"

namespace nimbra {

BridgeProtocol::BridgeProtocol(RunFlags& flags, I2cValues& values, ReplyAssembler& replies,
                               TextSender& sender, ConsoleOutput& console)
    : flags_(flags), values_(values), replies_(replies), sender_(sender), console_(console) {}

ReplyState BridgeProtocol::Exchange(std::string_view command, std::chrono::milliseconds timeout) {
    // The reset has to come before the send, so that the state awaited is that of this command's
    // reply and not one left from earlier.
    replies_.Reset();
    if (!command.empty()) sender_.SendText(command);
    return AwaitReply(timeout);
}

ReplyState BridgeProtocol::AwaitReply(std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        const Clock::duration left = deadline - Clock::now();
        // The deadline is checked before each sleep. For example, a timeout of 2000 ms allows
        // about 200 checks of 10 ms before TimeOut marks the reply.
        if (left <= Clock::duration::zero()) {
            replies_.TimeOut();
            break;
        }
        // A stop breaks out before TimeOut is called, so an abandoned exchange still reports
        // Waiting.
        if (flags_.stopped.SleepUnlessStopped(std::min<Clock::duration>(kReplyCheck, left))) break;
        if (replies_.State() != ReplyState::Waiting) break;
    }
    return replies_.State();
}

void BridgeProtocol::AwaitEarlierReply() {
    // Waiting is still set only when an earlier exchange was left without its reply. The new
    // command's Reset would discard that reply, so it gets a short grace period first.
    if (replies_.State() == ReplyState::Waiting) AwaitReply(kEarlierReplyGrace);
}

bool BridgeProtocol::BridgeStart(int modelIndex) {
    console_.Console(" START\n");
    BridgeOff();
    console_.Console(" Set Device\n");
    // For a model without a code the command is empty: nothing is sent, but a reply is still
    // awaited and must arrive complete.
    if (Exchange(SetDeviceCommand(modelIndex).value_or(""), kReplyTimeout) != ReplyState::Complete) {
        flags_.stopped = 1;
        return false;
    }
    console_.Console(" Run Varnix8200\n");
    const ReplyState running = Exchange(SetStatusCommand(kBridgeStatusRun), kReplyTimeout);
    // The colour and the wait notice are printed whether or not the run command was answered. The
    // failure is checked only afterwards.
    console_.Colour(diag::kConsoleYellow, diag::kConsoleKeepBackground);
    console_.Console(" Please wait !!\n");
    console_.Colour(diag::kConsoleWhite, diag::kConsoleKeepBackground);
    if (running != ReplyState::Complete) {
        flags_.stopped = 1;
        return false;
    }
    return true;
}

void BridgeProtocol::SendDeviceAddress() {
    sender_.SendText(DeviceAddressCommand(values_.addr7bit));
}

void BridgeProtocol::PendingWrite() {
    const auto mode = static_cast<Protocol>(flags_.protocolMode.load());
    if (mode == Protocol::Uart) return;
    // The pending values are taken, which clears them, before the mode decides whether they form a
    // command.
    const auto [write1, write2] = values_.TakePendingWrite();
    std::string command;
    // A 7-bit write needs both values. A 10-bit write needs only the first, and the device address
    // comes from the current values.
    if (mode == Protocol::I2c7Bit && write1 != kNoPendingWrite && write2 != kNoPendingWrite) {
        command = Write7BitCommand(write1, write2);
    } else if (mode == Protocol::I2c10Bit && write1 != kNoPendingWrite) {
        command = Write10BitCommand(values_.addr7bit, write1, write2);
    }
    if (command.empty()) return;
    AwaitEarlierReply();
    // The write's reply state is not checked. Only the read that follows in PollOnce can end the
    // run.
    Exchange(command, kWriteReplyTimeout);
}

void BridgeProtocol::PollOnce() {
    const auto mode = static_cast<Protocol>(flags_.protocolMode.load());
    if (mode == Protocol::Uart) return;
    // Pending writes go out before the read, so the read already sees a written value.
    PendingWrite();
    AwaitEarlierReply();
    const std::string command = mode == Protocol::I2c10Bit
                                    ? Read10BitCommand(values_.addr7bit, values_.addr7bit2, values_.addr7bit3,
                                                       values_.addr7bit4, values_.addr7bit5)
                                    : Read7BitCommand(values_.readLength);
    // The start gives the bridge one exchange of kReplyTimeout to answer before it ends the run; a read
    // left unanswered as long means the bridge has stopped answering just the same (a working bridge
    // replies within milliseconds), so it ends the run too, rather than polling a dead bridge forever.
    if (Exchange(command, kReplyTimeout) == ReplyState::TimedOut) flags_.stopped = 1;
}

void BridgeProtocol::BridgeOff() {
    if (!flags_.IsBridgeMode() || !sender_.CanSend()) return;
    const std::string off = SetStatusCommand(kBridgeStatusOff);
    // The off command goes out twice, 100 ms apart. The 500 ms pause that follows makes this call
    // block for at least 600 ms.
    sender_.SendText(off);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sender_.SendText(off);
    console_.Console(" Varnix8200 Off\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

}  // namespace nimbra
