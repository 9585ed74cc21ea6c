/*
 * Runs the decode command: it reads its options, opens the packet file and pulls items from
 * PacketFileReader until End, counting each kind of item in DecodeStats. Each frame's payload goes
 * either to FrameDecoder, whose console lines StandardOutput writes to standard output, or, with
 * --json, to JsonLines, which writes NDJSON lines instead. After the loop the counts are printed
 * if asked, standard output is flushed, and a write failure, a read failure or a file without
 * frames each ends the run with kExitUnusableInput. Otherwise it returns kExitOk.
 */
#include "tools/decode_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "link/acquisition_state.h"
#include "link/console_output.h"
#include "link/frame_decoder.h"
#include "link/packet_file_reader.h"
#include "tools/command_options.h"
#include "tools/exit_codes.h"
#include "tools/frame_json.h"
#include "tools/noise/export_times.h"
#include "tools/noise/frame_content_decoder.h"

namespace nimbra::cli {

namespace {

// Filled by the flags and positionals that DecodeCommandOptions registers; files holds at most one
// name, because Parse refuses a second.
struct DecodeOptions {
    std::vector<std::string> files;
    bool stats = false;
    bool quiet = false;
    bool json = false;
};

// RunDecode adds one to a counter for each item of its kind, so noiseBytes is the number of Noise
// items. A frame with a bad checksum or end byte still counts in frames and payloadBytes.
struct DecodeStats {
    std::uint64_t frames = 0;
    std::uint64_t payloadBytes = 0;
    std::uint64_t noiseBytes = 0;
    std::uint64_t badChecksum = 0;
    std::uint64_t badEndByte = 0;
    std::uint64_t oversizeLengths = 0;
    std::uint64_t truncatedFrames = 0;
};

// Writes each frame that carried array samples or a touch report as an NDJSON line on standard output,
// with its time from the recording's index when one matches the file.
class JsonLines {
  public:
    // The recording's index is read once, here, and any warning about it goes to standard error
    // before any line is written.
    explicit JsonLines(const std::string& file) : times_(noise::ReadExportTimes(file)) {
        if (!times_.warning.empty())
            std::fprintf(stderr, "nimbra-cli decode: warning: %s; every time_us is null\n",
                         times_.warning.c_str());
    }
    // False once writing to standard output failed (a closed pipe, a full disk).
    bool Decode(std::span<const std::uint8_t> payload) {
        // A null result means the payload gave no frame to write; that is no failure, so true is
        // returned and decoding goes on.
        const noise::SourceFrame* frame = decoder_.Decode(payload);
        if (!frame) return true;
        // Stays empty unless the index reaches the frame: with three times indexed, frame 3 takes
        // microseconds[2] and frame 4 gets null.
        std::optional<std::uint64_t> microseconds;
        // A frame beyond the ones indexed (a file that grew while it was read) has no known time.
        if (frame->frameNumber <= times_.microseconds.size())
            microseconds = times_.microseconds[frame->frameNumber - 1];
        // The line is the writer's reused buffer and is valid only until the next Line call, so it
        // is written out at once; a short fwrite count counts as failure.
        const std::string& line = writer_.Line(*frame, microseconds);
        return std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
    }

  private:
    noise::ExportTimes times_;
    noise::FrameContentDecoder decoder_;
    FrameJsonWriter writer_;
};

// Console lines go to standard output as the console would show them; the log file is not written.
class StandardOutput final : public ConsoleOutput {
  public:
    // With quiet set the decoder still runs and keeps its state; only its text is dropped.
    explicit StandardOutput(bool quiet) : quiet_(quiet) {}
    void Console(std::string_view text) override {
        if (!quiet_) std::fwrite(text.data(), 1, text.size(), stdout);
    }
    // Log text is discarded, so decode never writes a log file.
    void Log(std::string_view) override {}

  private:
    bool quiet_;
};

// The counts go to standard error, so standard output holds only the console or JSON lines; each
// is cast to unsigned long long to match %llu.
void PrintStats(const DecodeStats& stats) {
    std::fprintf(
        stderr,
        "frames: %llu\npayload bytes: %llu\nnoise bytes skipped: %llu\nbad checksum: %llu\nbad end byte: "
        "%llu\n"
        "oversize lengths skipped: %llu\ntruncated frames: %llu\n",
        static_cast<unsigned long long>(stats.frames), static_cast<unsigned long long>(stats.payloadBytes),
        static_cast<unsigned long long>(stats.noiseBytes), static_cast<unsigned long long>(stats.badChecksum),
        static_cast<unsigned long long>(stats.badEndByte),
        static_cast<unsigned long long>(stats.oversizeLengths),
        static_cast<unsigned long long>(stats.truncatedFrames));
}

// Reports errno as the failed fwrite or fflush left it, and returns kExitUnusableInput, which
// exit_codes.h makes the usage code 2.
int WritingFailed() {
    std::fprintf(stderr, "nimbra-cli decode: writing to standard output failed: %s\n", std::strerror(errno));
    return kExitUnusableInput;
}

// The flags write into options by reference, so options must outlive the Parse call; RunDecode
// keeps them in a local for the whole run.
CommandOptions DecodeCommandOptions(DecodeOptions& options) {
    CommandOptions command(
        "decode", "Usage: nimbra-cli decode FILE.dat [--stats] [--quiet] [--json]",
        "Decodes a packet file recorded by NIMBRA (device frames back to back) at full speed and prints\n"
        "the console lines the decoder writes for each frame: \"config > ...\" and, once the device has\n"
        "sent a message, \"message> ...\".\n"
        "\n"
        "The file is scanned as playback scans it: a 0x01 byte whose two length bytes and their complement\n"
        "add up to 0xFFFF starts a frame of that many payload bytes, followed by its checksum and end\n"
        "byte; every other byte is noise and skipped. A frame declaring more than 2040 payload bytes is\n"
        "skipped. As in playback, frames are decoded whatever their checksum and end byte say; these are\n"
        "only counted.",
        "0 done; 2 a usage error, or the file cannot be opened or read, or holds no frame.");
    command.Flag("--stats",
                 "after the lines, print counts on standard error: frames, payload bytes, noise bytes "
                 "skipped, frames with a bad checksum or end byte, oversize lengths skipped, frames cut off "
                 "by the file's end",
                 options.stats);
    command.Flag("--quiet", "leave out the console lines (useful with --stats)", options.quiet);
    command.Flag("--json",
                 "instead of the console lines, write one JSON object per line (NDJSON) for every frame "
                 "that carried array samples or a touch report: its number, its time from the "
                 "recording's index FILE.dat.idx when one matches the file (else null), the geometry, "
                 "the window's values as rows and the touch points; the README describes each field",
                 options.json);
    command.Positionals(options.files, 1);
    return command;
}

}  // namespace

int RunDecode(std::span<const std::string_view> arguments) {
    DecodeOptions parsed;
    CommandOptions command = DecodeCommandOptions(parsed);
    // Parse gives a code after --help or a mistake; nullopt means the options were read and the
    // run goes on.
    if (const auto exitCode = command.Parse(arguments)) return *exitCode;
    // Positionals accepts zero names, so a missing file is caught here and not by Parse.
    if (parsed.files.empty()) {
        command.ReportMistake("no packet file given");
        return kExitUsage;
    }
    const std::string file = parsed.files.front();
    const DecodeOptions* options = &parsed;

    PacketFileReader reader;
    if (!reader.Open(file)) {
        std::fprintf(stderr, "nimbra-cli decode: cannot open '%s': %s\n", file.c_str(), std::strerror(errno));
        return kExitUnusableInput;
    }
    AcquisitionState state;
    // The acquisition state starts from its initial values before the first payload reaches the
    // decoder.
    state.SetInitialValues();
    StandardOutput output(options->quiet);
    FrameDecoder decoder(state, output);
    std::optional<JsonLines> json;
    // In JSON mode JsonLines decodes with its own decoder; the FrameDecoder is built but never
    // fed.
    if (options->json) json.emplace(file);
    DecodeStats stats;
    using Kind = PacketFileReader::ItemKind;
    // Every item is counted, even after a frame is found, so --stats describes the whole file.
    for (auto item = reader.Next(); item.kind != Kind::End; item = reader.Next()) {
        switch (item.kind) {
            case Kind::Frame:
                ++stats.frames;
                stats.payloadBytes += item.payload.size();
                // Checksum and end byte are only counted; the payload is decoded whatever they
                // say.
                stats.badChecksum += item.checksumOk ? 0 : 1;
                stats.badEndByte += item.endByteOk ? 0 : 1;
                // In JSON mode every payload, even an empty one, goes to JsonLines; otherwise
                // empty payloads are skipped.
                if (json) {
                    // The first failed write ends the run at once, without the counts or the later
                    // checks.
                    if (!json->Decode(item.payload)) return WritingFailed();
                } else if (!item.payload.empty()) {
                    decoder.DecodePayload(item.payload);
                }
                break;
            case Kind::Noise:
                ++stats.noiseBytes;
                break;
            case Kind::OversizeLength:
                ++stats.oversizeLengths;
                break;
            case Kind::TruncatedFrame:
                ++stats.truncatedFrames;
                break;
            // The loop condition stops at End, so this case never runs; it keeps the switch
            // covering every kind.
            case Kind::End:
                break;
        }
    }
    if (options->stats) PrintStats(stats);
    // Console lines are written without checking fwrite's result, so a failure to write them, or
    // output still buffered, shows up only at this flush.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return WritingFailed();
    // A read failure is reported after the output, so what was decoded before it is still printed.
    if (reader.ReadFailed()) {
        std::fprintf(stderr, "nimbra-cli decode: reading '%s' failed part way\n", file.c_str());
        return kExitUnusableInput;
    }
    // A file that held only noise, oversize lengths or a truncated frame has no frame and fails,
    // even with bytes read.
    if (stats.frames == 0) {
        std::fprintf(stderr, "nimbra-cli decode: %s\n", NoFrameIn(file).c_str());
        return kExitUnusableInput;
    }
    return kExitOk;
}

}  // namespace nimbra::cli
