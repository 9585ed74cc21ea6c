/*
 * Implements the export subcommand, which turns a recorded packet file into one CSV line or NDJSON
 * object per frame that carried array samples or a touch report. RunExport checks the options and
 * reads the recording's start in a separate pass, to refuse unreadable samples and to name the
 * CSV's value columns. It then loads the optional time index and streams frames from an
 * ArrayFrameSource into a ReplacingFile. The output is committed only after every frame was
 * written, the source was read without failure and at least one row was produced. Any failure
 * after the options are checked returns kExitUnusableInput.
 */
#include "tools/noise/export_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tools/command_options.h"
#include "tools/exit_codes.h"
#include "tools/frame_json.h"
#include "tools/noise/array_frame_source.h"
#include "tools/noise/export_times.h"
#include "tools/noise/replacing_file.h"

namespace nimbra::cli {

namespace {

enum class ExportFormat { Csv, Ndjson };

// Filled in by the parser. csvFile and outFile are two ways to name the output, and file is set
// from the first positional only after parsing succeeds.
struct ExportOptions {
    std::vector<std::string> files;
    std::string file;
    std::string csvFile;
    std::optional<ExportFormat> format;
    std::string outFile;
};

void Refuse(const std::string& reason) {
    std::fprintf(stderr, "nimbra-cli export: %s\n", reason.c_str());
}

// Read up to the first array frame before anything is written: it names the value columns, and whether
// the recording said its geometry by then tells whether any of its values can be read.
struct RecordingStart {
    std::optional<std::string> refusal;
    std::optional<ArrayGeometry> firstArrayGeometry;  // nullopt when the file has no array frame
};

// Uses a source of its own, so the main pass in RunExport starts again from the first frame. A
// file that has frames but no array frame returns neither a refusal nor a geometry, so its CSV
// header has no value columns.
RecordingStart ReadRecordingStart(const std::string& file) {
    noise::ArrayFrameSource source;
    if (!source.Open(file)) return {"cannot open '" + file + "': " + std::strerror(errno), std::nullopt};
    const noise::SourceFrame* frame = source.Next();
    // A failed read is checked before the frame count, so a file that breaks before its first
    // array frame is reported as broken, not as empty.
    if (source.ReadFailed()) return {"reading '" + file + "' failed part way", std::nullopt};
    if (source.FramesRead() == 0) return {NoFrameIn(file), std::nullopt};
    if (!frame) return {};
    // Once given, the geometry stays known, so only the frames before the first one lack it.
    if (!frame->geometryGiven)
        return {"the array samples of '" + file +
                    "' begin before it says the array's geometry (the recording began after the device's "
                    "first frame), so their values cannot be read",
                std::nullopt};
    return {std::nullopt, frame->geometry};
}

// The time column, when there is one, comes first: rows hold as many values as their frame carried,
// so only the start of a row lines up with the header whatever the frame.
std::string Header(const std::optional<ArrayGeometry>& geometry, bool timed) {
    // The columns are an optional time, the frame number, seven geometry fields, touch_count and
    // three per touch point, then one per window cell named by its array position. For example,
    // row offset 2, column offset 3 and a 2×2 window give r2c3,r2c4,r3c3,r3c4.
    std::string header = timed ? "time_us," : "";
    header +=
        "frame,sample_width,columns,rows,column_offset,row_offset,window_columns,window_rows,touch_count";
    for (int point = 1; point <= kMaxTouchPoints; ++point) {
        const std::string n = std::to_string(point);
        header += ",x" + n + ",y" + n + ",z" + n;
    }
    if (geometry) {
        for (int row = 0; row < geometry->arrayWindowRows; ++row)
            for (int column = 0; column < geometry->arrayWindowColumns; ++column)
                header += ",r" + std::to_string(geometry->arrayRowOffset + row) + "c" +
                          std::to_string(geometry->arrayColumnOffset + column);
    }
    return header + '\n';
}

// A frame beyond the ones counted (a file that grew while it was read) has no known time.
std::optional<std::uint64_t> TimeOf(const noise::SourceFrame& frame, const noise::ExportTimes& times) {
    // Frame numbers count from 1, so frame n's time is entry n − 1.
    if (frame.frameNumber > times.microseconds.size()) return std::nullopt;
    return times.microseconds[frame.frameNumber - 1];
}

void AppendRow(std::string& line, const noise::SourceFrame& frame, const noise::ExportTimes& times) {
    line.clear();
    // The time field exists only when the CSV has a time column. It is left empty for a frame
    // without a known time, so the later columns keep their places.
    if (!times.microseconds.empty()) {
        if (const auto microseconds = TimeOf(frame, times)) line = std::to_string(*microseconds);
        line += ',';
    }
    line += std::to_string(frame.frameNumber);
    const ArrayGeometry& g = frame.geometry;
    if (frame.carriedArray) {
        for (int value : {g.arraySampleWidth, g.arrayColumns, g.arrayRows, g.arrayColumnOffset,
                          g.arrayRowOffset, g.arrayWindowColumns, g.arrayWindowRows})
            line += ',' + std::to_string(value);
    } else {
        // Seven empty fields stand for the seven geometry values, keeping the row aligned with the
        // header.
        line += ",,,,,,,";
    }
    if (frame.carriedTouch) {
        line += ',' + std::to_string(frame.touch.numPoints);
        for (int point = 0; point < kMaxTouchPoints; ++point) {
            // Points past numPoints are written as three empty fields, so every row holds
            // kMaxTouchPoints triplets.
            if (point < frame.touch.numPoints) {
                const TouchPoint& p = frame.touch.points[static_cast<std::size_t>(point)];
                line += ',' + std::to_string(p.x) + ',' + std::to_string(p.y) + ',' + std::to_string(p.z);
            } else {
                line += ",,,";
            }
        }
    } else {
        // An empty touch_count, then one empty triplet per point.
        line += ',';
        for (int point = 0; point < kMaxTouchPoints; ++point) line += ",,,";
    }
    // Appends every cell the frame carried, in its own window's row-major order. This count can
    // differ from the header's when the geometry changed.
    for (const std::int32_t value : frame.cells) line += ',' + std::to_string(value);
    line += '\n';
}

// Binds each option to a field of options, so options must outlive the returned CommandOptions,
// whose Parse fills it in place.
CommandOptions ExportCommandOptions(ExportOptions& options) {
    CommandOptions command(
        "export",
        "Usage: nimbra-cli export FILE.dat --csv OUT\n"
        "       nimbra-cli export FILE.dat --format csv|ndjson --out OUT",
        "Decodes a recorded packet file and writes one CSV line (or, with --format ndjson, one JSON\n"
        "object per line) for every frame that carried array samples or a touch report, for analysis in\n"
        "other tools. The columns:\n"
        "\n"
        "  time_us                    when the frame arrived, in microseconds after the recording's\n"
        "                             first frame; only when the recording's time index FILE.dat.idx\n"
        "                             is beside it and matches it (a warning says why one does not)\n"
        "  frame                      the frame's number in the file, from 1\n"
        "  sample_width ... window_rows  the geometry: bytes per sample, array columns and rows, the\n"
        "                             window's column and row offsets and its columns and rows\n"
        "                             (empty when the frame carried no array samples)\n"
        "  touch_count, x1,y1,z1 ... x10,y10,z10  the touch report's points (empty when the frame\n"
        "                             carried none; z is 0 for 2D reports)\n"
        "  rROWcCOLUMN ...            every raw value of the window, row by row, named after the first\n"
        "                             array frame's window\n"
        "\n"
        "Rows whose geometry differs from the first array frame's hold a different number of values.\n"
        "A recording whose array samples begin before it gives the geometry (one begun during a run by\n"
        "an older NIMBRA) is refused: its values would be read with a guessed geometry.\n"
        "OUT is written beside it and renamed into place when complete, keeping its permissions; Ctrl-C\n"
        "leaves no part of it behind. A device, a FIFO or /dev/stdout is written to directly, and - is\n"
        "standard output. The line counting the frames written goes to standard error.",
        "0 done; 2 a usage error, or the file cannot be read, holds no frame, no array samples or touch "
        "reports, or samples before its geometry, or OUT cannot be written.");
    command.Text("--csv", "OUT", "the CSV file to write; - is standard output", options.csvFile);
    command.Value("--format", "csv|ndjson",
                  "what to write to --out OUT: the CSV above, or NDJSON: one JSON object per line for the "
                  "same frames, with the same values under the names of the CSV's columns, the window's "
                  "values as rows (\"cells\") and the touch points as objects (\"touches\"); the README "
                  "describes each field",
                  [&options](const std::string& text) {
                      // format is set only for the two accepted words.
                      if (text == "csv") {
                          options.format = ExportFormat::Csv;
                      } else if (text == "ndjson") {
                          options.format = ExportFormat::Ndjson;
                      } else {
                          CommandOptions::Refuse("--format is csv or ndjson, not '" + text + "'");
                      }
                  });
    command.Text("--out", "OUT",
                 "the file to write in the --format given (CSV when none is); - is standard output",
                 options.outFile);
    command.Positionals(options.files, 1);
    return command;
}

}  // namespace

int RunExport(std::span<const std::string_view> arguments) {
    ExportOptions parsed;
    CommandOptions command = ExportCommandOptions(parsed);
    if (const auto exitCode = command.Parse(arguments)) return *exitCode;
    // The checks run in order: no file, both outputs named, --csv with NDJSON, then no output.
    // Each fails with kExitUsage before any file is opened.
    if (parsed.files.empty()) {
        command.ReportMistake("give the packet file to export");
        return kExitUsage;
    }
    if (!parsed.csvFile.empty() && !parsed.outFile.empty()) {
        command.ReportMistake("--csv and --out both name the output: give one");
        return kExitUsage;
    }
    if (!parsed.csvFile.empty() && parsed.format == ExportFormat::Ndjson) {
        command.ReportMistake("--csv writes CSV: give --out OUT with --format ndjson");
        return kExitUsage;
    }
    if (parsed.csvFile.empty() && parsed.outFile.empty()) {
        command.ReportMistake("--csv OUT is needed, or --out OUT with --format csv|ndjson");
        return kExitUsage;
    }
    // Without --format the output is CSV, whether it was named by --csv or by --out.
    const ExportFormat format = parsed.format.value_or(ExportFormat::Csv);
    const std::string& outFile = parsed.csvFile.empty() ? parsed.outFile : parsed.csvFile;
    parsed.file = parsed.files.front();
    const ExportOptions* options = &parsed;

    // This source yields frames with array samples or a touch report. Opening it first means a
    // file that cannot be opened is refused before the start pass reads it.
    noise::ArrayFrameSource source(noise::ArrayFrameSource::Yield::ArrayOrTouchFrames);
    if (!source.Open(options->file)) {
        Refuse("cannot open '" + options->file + "': " + std::strerror(errno));
        return kExitUnusableInput;
    }
    const RecordingStart start = ReadRecordingStart(options->file);
    if (start.refusal) {
        Refuse(*start.refusal);
        return kExitUnusableInput;
    }
    // The time index is optional. A warning means one was found but not used; the export carries
    // on without times, and the second half of the message says what that means for the chosen
    // format.
    const noise::ExportTimes times = noise::ReadExportTimes(options->file);
    if (!times.warning.empty())
        std::fprintf(stderr, "nimbra-cli export: warning: %s; %s\n", times.warning.c_str(),
                     format == ExportFormat::Csv ? "the CSV has no time column" : "every time_us is null");
    noise::ReplacingFile out;
    // Only CSV has a header line. The header has a time column exactly when times were loaded,
    // which matches AppendRow's test of the same vector.
    if (!out.Open(outFile) || (format == ExportFormat::Csv &&
                               !out.Write(Header(start.firstArrayGeometry, !times.microseconds.empty())))) {
        Refuse(out.Error());
        return kExitUnusableInput;
    }
    std::uint64_t rows = 0;
    std::string line;
    FrameJsonWriter json;
    while (const noise::SourceFrame* frame = source.Next()) {
        if (format == ExportFormat::Csv) AppendRow(line, *frame, times);
        // For NDJSON the line comes from FrameJsonWriter, with a null time when TimeOf has none.
        // line is reused across CSV rows so it keeps its capacity.
        if (!out.Write(format == ExportFormat::Csv ? line : json.Line(*frame, TimeOf(*frame, times)))) {
            Refuse(out.Error());
            return kExitUnusableInput;
        }
        ++rows;
    }
    // The loop ends when Next returns null, so a read that failed part way is told apart here.
    // Returning at this point leaves the output uncommitted.
    if (source.ReadFailed()) {
        Refuse("reading '" + options->file + "' failed part way");
        return kExitUnusableInput;
    }
    if (rows == 0) {
        Refuse("no frames with array samples or touch reports in '" + options->file + "'");
        return kExitUnusableInput;
    }
    // Commit comes last, after the read-failure and empty checks, so a refused export never puts
    // its output in place.
    if (!out.Commit()) {
        Refuse(out.Error());
        return kExitUnusableInput;
    }
    // The count goes to standard error, so it never mixes with output written to standard output.
    std::fprintf(stderr, "%llu frames written to %s\n", static_cast<unsigned long long>(rows),
                 IsStandardOutput(outFile) ? "standard output" : outFile.c_str());
    return kExitOk;
}

}  // namespace nimbra::cli
