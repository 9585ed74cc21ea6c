/*
 * Decodes frame payloads into the shared acquisition data. DecodeFrame pops one payload from the
 * frame queue into a fixed buffer. DecodePayload then runs a Walk over it inside the state's
 * ModifyFrame callback and writes the collected text to the console and log after that callback
 * returns. A Walk reads records as type, 16-bit big-endian length and value, and dispatches on the
 * type. Reads past the payload's end yield zeros through Byte, Word and BytesFrom. Touch reports
 * and screen size append text to the configuration line, while geometry, raw-array blocks and
 * device messages only change the data.
 */
#include "link/frame_decoder.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>

namespace nimbra {

namespace {

constexpr std::string_view kConfigPrefix = "config > ";

void Count(std::atomic<std::uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}

// Big-endian 16-bit samples into 32-bit cells, eight at a time in vector registers: raw-array blocks
// are most of the bytes a device streams.
void WidenSamples16(const std::uint8_t* in, std::int32_t* out, int count) {
    using Lanes = std::uint16_t __attribute__((vector_size(16)));
    using Samples = std::int16_t __attribute__((vector_size(16)));
    using Wide = std::int32_t __attribute__((vector_size(32)));
    int n = 0;
    // On a little-endian host each 16-bit lane is byte-swapped into the wire's big-endian order,
    // reinterpreted as signed and widened to 32 bits, so bytes 0xFF 0x38 become -200. A remainder
    // under eight, and every sample on a big-endian host, goes through the scalar loop.
    if constexpr (std::endian::native == std::endian::little) {
        for (; n + 8 <= count; n += 8) {
            Lanes lanes;
            std::memcpy(&lanes, in + 2 * n, sizeof lanes);
            lanes = lanes << 8 | lanes >> 8;
            Samples samples;
            std::memcpy(&samples, &lanes, sizeof samples);
            const Wide wide = __builtin_convertvector(samples, Wide);
            std::memcpy(out + n, &wide, sizeof wide);
        }
    }
    // The cast to int16_t carries the sign: bytes 0x80 0x00 become -32768.
    for (; n < count; ++n) out[n] = static_cast<std::int16_t>(in[2 * n] << 8 | in[2 * n + 1]);
}

void AppendNumber(std::string& text, int value) {
    // Sixteen characters hold any int with its sign (at most 11), so to_chars cannot run out of
    // room here.
    char digits[16];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
    text.append(digits, result.ptr);
}

}  // namespace

// One payload's walk over the state, run under the state's lock.
class FrameDecoder::Walk {
  public:
    Walk(std::span<const std::uint8_t> payload, AcquisitionData& data, std::string& configText,
         DecoderCounters& counters)
        : payload_(payload), data_(data), configText_(configText), counters_(counters) {}

    // A record whose value runs past the end is counted as truncated but still handled, reading
    // zeros beyond the end, and position then passes the payload size so the loop stops. A
    // trailing one or two bytes read as a type with length zero.
    void Run() {
        std::size_t position = 0;
        while (position < payload_.size()) {
            const std::uint8_t type = payload_[position];
            const std::size_t length = Word(position + 1);
            const std::size_t value = position + 3;
            if (value + length > payload_.size()) Count(counters_.recordsTruncated);
            Handle(type, value, length);
            position = value + length;
        }
    }

  private:
    // Out-of-range indexes read as zero, which keeps every record handler inside the payload.
    std::uint8_t Byte(std::size_t index) const { return index < payload_.size() ? payload_[index] : 0; }
    std::uint16_t Word(std::size_t index) const {
        return static_cast<std::uint16_t>(Byte(index) << 8 | Byte(index + 1));
    }
    // The count bytes from index on: in place when the payload holds them all, else a copy that reads
    // as zero past the payload's end.
    std::span<const std::uint8_t> BytesFrom(std::size_t index, std::size_t count) {
        // A 6-byte row starting 2 bytes before the end copies those 2 bytes and leaves 4 zeros;
        // count must not exceed the size of padded_.
        if (index + count <= payload_.size()) return payload_.subspan(index, count);
        std::fill_n(padded_.begin(), count, 0);
        if (index < payload_.size())
            std::copy(payload_.begin() + static_cast<std::ptrdiff_t>(index), payload_.end(), padded_.begin());
        return std::span(padded_).first(count);
    }

    void Handle(std::uint8_t type, std::size_t value, std::size_t length) {
        // Unknown types fall through, and Run still skips their value by its length.
        switch (type) {
            case kTouchReport2D:
                TouchReportRecord(value, false);
                break;
            case kTouchReport3D:
                TouchReportRecord(value, true);
                break;
            case kRawArrayBlock:
                RawArrayBlock(value);
                break;
            case kDeviceMessage:
                DeviceMessage(value, length);
                break;
            case kArrayGeometry:
                Geometry(value, length);
                break;
            case kScreenSize:
                ScreenSize(value);
                break;
            default:
                break;
        }
    }

    void TouchReportRecord(std::size_t value, bool withZ) {
        // entry is the history slot to be written next; previousWithPoints reads the slot written
        // last, wrapping from 0 to the final slot.
        TouchReport& entry = data_.touchHistory[data_.historyWriteIndex];
        const int previousWithPoints =
            data_.touchHistory[(data_.historyWriteIndex + kTouchHistoryEntries - 1) % kTouchHistoryEntries]
                .numPoints;
        const int declaredPoints = Byte(value);
        // A report without points is stored only when the one before it had points, so a run of
        // empty reports leaves a single empty entry instead of filling the history. numPoints and
        // auxByte are still written into entry, and the next stored report overwrites them because
        // the index does not move.
        const bool store = declaredPoints != 0 || previousWithPoints != 0;
        Count(counters_.touchReports);
        if (declaredPoints > kMaxTouchPoints) Count(counters_.touchReportsCut);
        // Points beyond kMaxTouchPoints are counted and left unread; Run still skips the whole
        // value by its length.
        const int points = std::min(declaredPoints, kMaxTouchPoints);
        const std::uint8_t aux = Byte(value + 1);

        data_.currentTouch.numPoints = static_cast<std::int8_t>(points);
        data_.currentTouch.auxByte = aux;
        entry.numPoints = static_cast<std::int8_t>(points);
        entry.auxByte = aux;

        // Each coordinate is a big-endian word, so points start at value+2, value+6 and so on for
        // 2D, and at value+2, value+8 and so on for 3D.
        const std::size_t pointBytes = withZ ? 6 : 4;
        for (int n = 0; n < points; ++n) {
            const std::size_t at = value + 2 + static_cast<std::size_t>(n) * pointBytes;
            const std::uint16_t x = Word(at);
            const std::uint16_t y = Word(at + 2);
            const std::uint16_t z = withZ ? Word(at + 4) : 0;
            configText_ += '(';
            AppendNumber(configText_, x);
            configText_ += ',';
            AppendNumber(configText_, y);
            if (withZ) {
                configText_ += ',';
                AppendNumber(configText_, z);
            }
            configText_ += "),";
            // Words above 32767 become negative int16_t values.
            const TouchPoint point{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                   static_cast<std::int16_t>(z)};
            data_.currentTouch.points[n] = point;
            if (store) entry.points[n] = point;
        }
        if (!store) return;
        // Slots past the stored points are set to -1, -1, -1 so no points from an older report
        // remain.
        std::fill(entry.points.begin() + points, entry.points.end(), TouchPoint{-1, -1, -1});
        data_.historyWriteIndex = (data_.historyWriteIndex + 1) % kTouchHistoryEntries;
        // historyCount stops at kTouchHistoryEntries while the write index keeps wrapping.
        if (data_.historyCount < kTouchHistoryEntries) ++data_.historyCount;
    }

    void RawArrayBlock(std::size_t value) {
        const ArrayGeometry& g = data_.geometry;
        const int width = g.arraySampleWidth;
        // Any width other than 1 or 2 bytes, or an empty window, leaves the array untouched and is
        // not counted.
        if (width != 1 && width != 2) return;
        const int rows = g.arrayWindowRows;
        const int columns = g.arrayWindowColumns;
        if (rows <= 0 || columns <= 0) return;
        // Row-major indexes into the full array: with 32 columns, offsets row 2 and column 3, and
        // a 4-row by 5-column window, first is 67 and last is 67 + 3*32 + 4 = 167.
        const int first = g.arrayRowOffset * g.arrayColumns + g.arrayColumnOffset;
        const int last = first + (rows - 1) * g.arrayColumns + columns - 1;
        if (first < 0 || last >= kRawArrayCells) {
            Count(counters_.blocksRejected);
            return;
        }
        // The window ends inside the array, so a row has at most kRawArrayCells samples.
        const std::size_t rowBytes = static_cast<std::size_t>(columns * width);
        for (int row = 0; row < rows; ++row) {
            // Window rows are arrayColumns apart in the array, and the columns within a row are
            // contiguous.
            std::int32_t* cell = data_.rawArray.data() + first + row * g.arrayColumns;
            const std::uint8_t* in =
                BytesFrom(value + static_cast<std::size_t>(row) * rowBytes, rowBytes).data();
            if (width == 1) {
                for (int column = 0; column < columns; ++column)
                    cell[column] = static_cast<std::int8_t>(in[column]);
            } else {
                WidenSamples16(in, cell, columns);
            }
        }
        // A block is counted as stored even when part of it was read as zeros.
        Count(counters_.blocksStored);
    }

    void DeviceMessage(std::size_t value, std::size_t length) {
        // The message is the value up to its first zero byte or its end, clamped to the payload;
        // an empty value clears the previous message.
        const std::size_t end = std::min(value + length, payload_.size());
        const auto begin = payload_.begin() + static_cast<std::ptrdiff_t>(std::min(value, end));
        const auto stop = std::find(begin, payload_.begin() + static_cast<std::ptrdiff_t>(end), 0);
        data_.deviceMessage.assign(begin, stop);
    }

    void Geometry(std::size_t value, std::size_t length) {
        Count(counters_.geometryRecords);
        ArrayGeometry& g = data_.geometry;
        // Every geometry record resets the offsets and the window to the whole array; the optional
        // fields at lengths 5 and 7 then narrow it. A 3-byte record sets only width, columns and
        // rows.
        g.arraySampleWidth = Byte(value);
        g.arrayColumns = Byte(value + 1);
        g.arrayRows = Byte(value + 2);
        g.arrayColumnOffset = 0;
        g.arrayRowOffset = 0;
        g.arrayWindowColumns = g.arrayColumns;
        g.arrayWindowRows = g.arrayRows;
        if (length >= 5) {
            g.arrayColumnOffset = Byte(value + 3);
            g.arrayRowOffset = Byte(value + 4);
        }
        if (length >= 7) {
            g.arrayWindowColumns = Byte(value + 5);
            g.arrayWindowRows = Byte(value + 6);
        }
    }

    void ScreenSize(std::size_t value) {
        // A code byte followed by width and height as big-endian words.
        data_.screenSizeCode = Byte(value);
        data_.screenSizeX = Word(value + 1);
        data_.screenSizeY = Word(value + 3);
        configText_ += '[';
        AppendNumber(configText_, data_.screenSizeX);
        configText_ += ',';
        AppendNumber(configText_, data_.screenSizeY);
        configText_ += "](";
        AppendNumber(configText_, data_.screenSizeCode);
        configText_ += ");";
    }

    std::span<const std::uint8_t> payload_;
    // Room for the longest row of a block, two bytes for every cell of the raw array.
    std::array<std::uint8_t, 2 * kRawArrayCells> padded_;
    AcquisitionData& data_;
    std::string& configText_;
    DecoderCounters& counters_;
};

FrameDecoder::FrameDecoder(AcquisitionState& state, ConsoleOutput& output) : state_(state), output_(output) {
    // Reserving room means lines of up to 512 characters are built without reallocating.
    configLine_.reserve(512);
    messageLine_.reserve(512);
}

bool FrameDecoder::DecodeFrame(FrameQueue& frames, std::chrono::milliseconds wait) {
    FrameQueue::Clock::time_point arrived;
    // The payload is copied into payload_, which fits the largest payload, and arrived receives
    // the time the queue stamped on the push. Both a timeout and an empty payload return false.
    const auto length = frames.WaitPop(payload_, wait, arrived);
    if (!length || *length < 1) return false;
    DecodePayload(std::span(payload_).first(*length), arrived);
    return true;
}

void FrameDecoder::DecodePayload(std::span<const std::uint8_t> payload, InputClock::time_point arrived) {
    // The configuration text is written straight behind the console's prefix; the log gets it without.
    configLine_.assign(kConfigPrefix);
    state_.ModifyFrame([&](AcquisitionData& data) {
        // The callback returns true only when this frame stored at least one raw-array block.
        const std::uint64_t blocksBefore = counters_.blocksStored;
        Walk(payload, data, configLine_, counters_).Run();
        ++data.framesDecoded;
        data.newestInput = arrived;
        // Built under the lock so the message is not copied out for every frame.
        messageLine_.clear();
        // The message line is rebuilt on every frame while a message is held, so it is echoed each
        // time until a message record clears it.
        if (!data.deviceMessage.empty())
            messageLine_.append("message> ").append(data.deviceMessage).append("\n");
        return counters_.blocksStored != blocksBefore;
    });
    // The console and log writes happen after ModifyFrame has returned.
    configLine_ += '\n';
    output_.Console(configLine_);
    if (!messageLine_.empty()) output_.Console(messageLine_);
    // The log gets the same text, line break included, with the prefix cut off.
    output_.Log(std::string_view(configLine_).substr(kConfigPrefix.size()));
}

}  // namespace nimbra
