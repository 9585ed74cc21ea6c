/*
 * Tests BridgeProtocol against a sender that records each text and, while answering, feeds
 * "$OK#OK" straight into the reply assembler the bridge waits on, so every wait ends at once
 * unless answering is off. The tests cover the read command each protocol mode polls with, a
 * pending write sent once ahead of the read, and an unanswered read stopping the run. They also
 * cover the stop flag cutting a wait short, the start and switch-off sequences, and the number
 * parsers and command texts the bridge uses.
 */
#include "link/bridge_protocol.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "link/bridge_commands.h"
#include "link/i2c_values.h"
#include "tests/link/recording_output.h"
#include "tests/support/wait_until.h"

namespace nimbra {
namespace {

using namespace std::chrono_literals;

// Answers every command at once, as a quick bridge board would, and keeps what was sent. Sends may
// come from another thread than the test's.
class AnsweringSender final : public TextSender {
  public:
    explicit AnsweringSender(ReplyAssembler& replies) : replies_(replies) {}
    // The text is recorded before the reply is pumped, and the pump runs on the sending thread, so
    // the reply has been fed in by the time SendText returns.
    void SendText(std::string_view text) override {
        {
            std::lock_guard lock(mutex_);
            sent_.emplace_back(text);
        }
        if (!answer) return;
        ByteQueue queue;
        for (char c : std::string("$OK#OK")) queue.Push(static_cast<std::uint8_t>(c));
        replies_.PumpReplyBytes(queue);
    }
    // Lets a case model a closed or lost port for BridgeOff.
    bool CanSend() const override { return portUsable; }

    // Returns a copy under the lock, since the test thread reads while an exchange thread may be
    // sending.
    std::vector<std::string> Sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        sent_.clear();
    }

    std::atomic<bool> answer{true};
    std::atomic<bool> portUsable{true};

  private:
    ReplyAssembler& replies_;
    mutable std::mutex mutex_;
    std::vector<std::string> sent_;
};

class BridgeProtocolTest : public ::testing::Test {
  protected:
    BridgeProtocolTest() { flags.stopped = 0; }  // the bridge is driven during a run

    // Returns only the texts this one poll sent, because the record is cleared first.
    std::vector<std::string> PollOnce(Protocol mode) {
        flags.protocolMode = static_cast<int>(mode);
        sender.Clear();
        bridge.PollOnce();
        return sender.Sent();
    }

    RunFlags flags;
    I2cValues values;
    ReplyAssembler replies;
    AnsweringSender sender{replies};
    testing::RecordingOutput console;
    // Declared last so that every member it takes by reference is built before it.
    BridgeProtocol bridge{flags, values, replies, sender, console};
};

TEST_F(BridgeProtocolTest, PollsWithTheReadCommandOfTheAddressing) {
    // With default values the 7-bit read carries read length 8 and the 10-bit read's first field
    // is addr7bit, 0x8e; UART mode sends nothing. Setting read length 0x1234 and addr7bit 0x7f
    // shows each value's place as four hex digits.
    EXPECT_EQ(PollOnce(Protocol::I2c10Bit), std::vector<std::string>{"$QV52,008e,0080,0081,0082,0083#QV"});
    EXPECT_EQ(PollOnce(Protocol::I2c7Bit), std::vector<std::string>{"$QV7bit,0008#OK"});
    EXPECT_EQ(PollOnce(Protocol::Uart), std::vector<std::string>{});
    values.readLength = 0x1234;
    values.addr7bit = 0x7f;
    EXPECT_EQ(PollOnce(Protocol::I2c7Bit), std::vector<std::string>{"$QV7bit,1234#OK"});
    EXPECT_EQ(PollOnce(Protocol::I2c10Bit)[0], "$QV52,007f,0080,0081,0082,0083#QV");
}

// As at the start, one read left unanswered for the reply time-out means the bridge stopped answering.
TEST_F(BridgeProtocolTest, AnUnansweredReadStopsTheRun) {
    flags.protocolMode = static_cast<int>(Protocol::I2c7Bit);
    // The first poll is answered; the second gets no reply, so the assembler reaches TimedOut and
    // stopped becomes 1.
    bridge.PollOnce();
    EXPECT_EQ(flags.stopped.load(), 0) << "answered";
    sender.answer = false;
    bridge.PollOnce();
    EXPECT_EQ(replies.State(), ReplyState::TimedOut);
    EXPECT_EQ(flags.stopped.load(), 1) << "unanswered";
}

TEST_F(BridgeProtocolTest, APendingWriteGoesOutOnceBeforeTheRead) {
    struct Case {
        const char* name;
        Protocol mode;
        int write1, write2;
        std::vector<std::string> sent;
    };
    // A 7-bit write goes out only when both values are set, while a 10-bit write needs only the
    // first and sends the second even when it is 0.
    const std::vector<Case> cases = {
        {"7-bit with both values",
         Protocol::I2c7Bit,
         0x12,
         0x34,
         {"$QV7wbit,0012,0034#OK", "$QV7bit,0008#OK"}},
        {"7-bit needs both values", Protocol::I2c7Bit, 0x12, kNoPendingWrite, {"$QV7bit,0008#OK"}},
        {"10-bit sends the second value whatever it is",
         Protocol::I2c10Bit,
         5,
         0,
         {"$QV10wbit,008e,0005,0000#QV", "$QV52,008e,0080,0081,0082,0083#QV"}},
        {"10-bit needs the first value",
         Protocol::I2c10Bit,
         kNoPendingWrite,
         7,
         {"$QV52,008e,0080,0081,0082,0083#QV"}},
    };
    for (const Case& c : cases) {
        values.SetPendingWrite(c.write1, c.write2);
        EXPECT_EQ(PollOnce(c.mode), c.sent) << c.name;
        // A second poll sends only the read, so the write was cleared once sent.
        EXPECT_EQ(PollOnce(c.mode).size(), 1u) << c.name << ": nothing stays pending";
    }
}

TEST_F(BridgeProtocolTest, ExchangeReportsATimeOutWhenNoReplyComes) {
    sender.answer = false;
    EXPECT_EQ(bridge.Exchange("$x#OK", std::chrono::milliseconds(20)), ReplyState::TimedOut);
    sender.answer = true;
    EXPECT_EQ(bridge.Exchange("$x#OK", std::chrono::milliseconds(2000)), ReplyState::Complete);
    EXPECT_EQ(replies.ReplyText(), "$OK#OK");
    // Empty text counts as a time-out, not as a completed exchange.
    EXPECT_EQ(bridge.Exchange("", std::chrono::milliseconds(20)), ReplyState::TimedOut) << "nothing to send";
}

TEST_F(BridgeProtocolTest, AStopAbandonsTheExchangeInFlight) {
    sender.answer = false;
    auto exchange = std::async(std::launch::async, [&] { return bridge.Exchange("$x#OK", 30s); });
    // Waits until the text is sent, so the stop lands while the exchange is waiting for its reply.
    ASSERT_TRUE(testing::WaitUntil([&] { return !sender.Sent().empty(); }));
    flags.stopped = 1;
    ASSERT_EQ(exchange.wait_for(10s), std::future_status::ready) << "the stop did not end the wait";
    // Waiting, not TimedOut, is how an abandoned exchange shows.
    EXPECT_EQ(exchange.get(), ReplyState::Waiting) << "abandoned, not timed out";
    EXPECT_EQ(bridge.Exchange("$y#OK", 30s), ReplyState::Waiting) << "no wait while stopped";
    // While stopped, the exchange returns at once but its text is still sent.
    EXPECT_EQ(sender.Sent(), (std::vector<std::string>{"$x#OK", "$y#OK"}));
}

TEST_F(BridgeProtocolTest, StartSwitchesOffThenSetsTheDeviceAndRunsIt) {
    flags.protocolMode = static_cast<int>(Protocol::I2c10Bit);
    EXPECT_TRUE(bridge.BridgeStart(0));
    // Status 6 twice, then the device command, then status 7; each is answered at once here.
    EXPECT_EQ(sender.Sent(), (std::vector<std::string>{"$set_status,0006#OK", "$set_status,0006#OK",
                                                       "$SD,0092#O%", "$set_status,0007#OK"}));
    EXPECT_EQ(console.ConsoleText(),
              " START\n Varnix8200 Off\n Set Device\n Run Varnix8200\n Please wait !!\n");
    EXPECT_EQ(flags.stopped.load(), 0);
}

TEST_F(BridgeProtocolTest, AStartStoppedWhileItWaitsGoesNoFurther) {
    flags.protocolMode = static_cast<int>(Protocol::I2c7Bit);
    sender.answer = false;
    auto start = std::async(std::launch::async, [&] { return bridge.BridgeStart(0); });
    // The stop comes once the third text, the device command, is out and unanswered.
    ASSERT_TRUE(testing::WaitUntil([&] { return sender.Sent().size() == 3; }));
    flags.stopped = 1;
    ASSERT_EQ(start.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(start.get());
    EXPECT_EQ(replies.State(), ReplyState::Waiting) << "abandoned, not waited out";
    // The run command is never sent after the stop.
    EXPECT_EQ(sender.Sent().back(), "$SD,0092#O%") << "the run command is not sent";
    EXPECT_EQ(console.ConsoleText(), " START\n Varnix8200 Off\n Set Device\n");
}

TEST_F(BridgeProtocolTest, BridgeOffSendsOnlyInTheBridgeModesToAPortThatTakesIt) {
    struct Case {
        const char* name;
        Protocol mode;
        bool portUsable;
        bool switchedOff;
    };
    const std::vector<Case> cases = {
        {"bridge mode", Protocol::I2c10Bit, true, true},
        {"UART mode", Protocol::Uart, true, false},
        {"closed or lost port", Protocol::I2c7Bit, false, false},
    };
    for (const Case& c : cases) {
        flags.protocolMode = static_cast<int>(c.mode);
        sender.portUsable = c.portUsable;
        sender.Clear();
        console.Clear();
        bridge.BridgeOff();
        const std::vector<std::string> off = {"$set_status,0006#OK", "$set_status,0006#OK"};
        EXPECT_EQ(sender.Sent(), c.switchedOff ? off : std::vector<std::string>{}) << c.name;
        EXPECT_EQ(console.ConsoleText(), c.switchedOff ? " Varnix8200 Off\n" : "") << c.name;
    }
}

// Each parser reads a leading number and stops at the first character that cannot continue it:
// "12g" gives 0x12 and 12, text with no digits gives 0, a leading blank is skipped and a minus is
// accepted. Only the hex parser takes a 0x prefix, and both stop at 2147483647 on overflow.
TEST(I2cFieldParsing, ReadsAsFarAsTheTextFormsANumber) {
    struct Case {
        const char* text;
        int hex;
        int decimal;
    };
    const std::vector<Case> cases = {
        {"8e", 0x8e, 8},
        {"1A", 26, 1},
        {"1a", 26, 1},
        {"", 0, 0},
        {"zz", 0, 0},
        {"12g", 0x12, 12},
        {" 7", 7, 7},
        {"-5", -5, -5},
        {"0x1f", 0x1f, 0},
        {"0xg", 0, 0},
        {"ffffffffff", 2147483647, 0},
        {"99999999999", 2147483647, 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseHexPrefix(c.text), c.hex) << '"' << c.text << '"';
        EXPECT_EQ(ParseDecimalPrefix(c.text), c.decimal) << '"' << c.text << '"';
    }
}

// Values wider than four digits print in full, and -1 prints as the 32-bit pattern ffffffff.
TEST(BridgeCommandTexts, NumbersAreFourLowerCaseHexDigitsAtLeast) {
    EXPECT_EQ(SetStatusCommand(7), "$set_status,0007#OK");
    EXPECT_EQ(DeviceAddressCommand(0x8e), "$QVdevAddr,008e#OK");
    EXPECT_EQ(Read7BitCommand(0x12345), "$QV7bit,12345#OK");
    EXPECT_EQ(Write7BitCommand(-1, 0xAB), "$QV7wbit,ffffffff,00ab#OK");
}

}  // namespace
}  // namespace nimbra
