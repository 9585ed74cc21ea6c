/*
 * Reads, writes, checks and derives per-node limits. NodeLimits holds one optional matrix per
 * quantity, row-major, whose missing cells mean no limit at that node ("-" in the file).
 * LimitsReader reads the CSV line by line as a state machine: a quantity's name opens a matrix,
 * rows fill it, and a blank line or the next name closes it. FormatLimits writes text in the form
 * the reader accepts. CheckLimits compares a NodeMeasurement of the same size with the limits,
 * node by node. DeriveLimits makes each limit the mean over known-good panels minus or plus the
 * larger of K standard deviations and a floor.
 */
#include "tools/noise/node_limits.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace nimbra::noise {
namespace {

// Strips spaces, tabs and the carriage returns of CRLF lines, then one pair of enclosing quotes; a
// cell of just "" becomes empty.
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    text = text.substr(first, last - first + 1);
    // Spreadsheets quote cells they consider text.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    // tolower takes an unsigned char value; a negative char would be undefined.
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// The cells of one line without its comment; trailing empty cells are the padding spreadsheets add to
// reach their widest row, so they are dropped.
std::vector<std::string_view> CellsOf(std::string_view line) {
    // A '#' anywhere ends the cells, even inside quotes. For example "1, 2,,# note" gives "1", "2"
    // and "", and the trailing empty cell is dropped; an empty cell between two numbers is kept. A
    // line of commas only gives no cells and counts as blank.
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    while (true) {
        const auto comma = line.find(',', start);
        cells.push_back(Trimmed(line.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    return cells;
}

// Case-insensitive, so "SNR MIN" matches, but the single space inside the name must be matched
// exactly.
std::optional<LimitQuantity> QuantityNamed(std::string_view name) {
    const std::string lowered = Lowered(name);
    for (LimitQuantity quantity : kLimitQuantities) {
        if (Lowered(QuantityName(quantity)) == lowered) return quantity;
    }
    return std::nullopt;
}

std::optional<double> NumberOf(std::string_view cell) {
    // from_chars takes no leading '+'; the whole cell must be consumed, and infinities and NaN are
    // refused.
    if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (error != std::errc() || end != cell.data() + cell.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// snprintf truncates a message longer than the buffer.
std::string Words(const char* format, auto... values) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// Shows at most the first 40 bytes of a cell, followed by "…" when it is longer.
std::string Quoted(std::string_view cell) {
    constexpr std::size_t kShown = 40;
    return "\"" + std::string(cell.substr(0, kShown)) + (cell.size() > kShown ? "…" : "") + "\"";
}

// Reads the file matrix by matrix; the first error ends the reading and no limits are returned.
class LimitsReader {
  public:
    LimitsOrError Read(std::string_view text) {
        // Spreadsheets saving "CSV UTF-8" start the file with a byte order mark.
        constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
        if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
        int lineNumber = 0;
        std::size_t start = 0;
        // Testing start against the size lets a last line without a newline be read; a text ending
        // in '\n' gives one final empty line, which closes the matrix like a blank line. Reading
        // stops at the first error.
        while (start <= text.size() && error_.empty()) {
            const auto end = text.find('\n', start);
            const std::string_view line =
                text.substr(start, end == std::string_view::npos ? end : end - start);
            ++lineNumber;
            ReadLine(lineNumber, line);
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        // The last matrix may not be followed by a blank line, so it is closed here.
        if (error_.empty()) EndMatrix();
        // EndMatrix sets rows to at least 1, so 0 means no matrix was completed.
        if (error_.empty() && limits_.rows == 0) {
            error_ =
                "no limits in the file: start each matrix with a line naming its quantity (raw min, raw max, "
                "noise max, signal min or SNR min)";
        }
        // Comes after all matrices are read, since raw max may follow raw min.
        if (error_.empty()) CheckMinimumsBelowMaximums();
        if (!error_.empty()) return {std::nullopt, error_};
        return {std::move(limits_), {}};
    }

  private:
    void ReadLine(int lineNumber, std::string_view line) {
        const std::vector<std::string_view> cells = CellsOf(line);
        // A blank or comment-only line closes the open matrix, even in its middle: the numbers
        // that follow then have no matrix and are refused as numbers before any quantity name.
        if (cells.empty()) {
            EndMatrix();
            return;
        }
        // Inside a matrix, a line of several cells is a row whatever it holds, so a bad cell is named by
        // its row and column; a lone word is the name of the next matrix.
        const bool lonelyWord = cells.size() == 1 && !NumberOf(cells.front()) && cells.front() != "-";
        // Outside a matrix, any line whose first cell is a word counts as a name line, even with
        // more cells, so StartMatrix can report the extra cells; inside a matrix, only a line of
        // one word, such as "raw max", opens the next matrix.
        const bool nameLine =
            current_ ? lonelyWord
                     : !cells.front().empty() && !NumberOf(cells.front()) && cells.front() != "-";
        if (nameLine) {
            StartMatrix(lineNumber, cells);
            return;
        }
        if (!current_) {
            error_ = Words(
                "line %d: numbers before any quantity name; start each matrix with a line naming its "
                "quantity, for example \"noise max\"",
                lineNumber);
            return;
        }
        ReadRow(lineNumber, cells);
    }

    // The previous matrix is closed first, so its size checks are reported before the new name is
    // examined.
    void StartMatrix(int lineNumber, const std::vector<std::string_view>& cells) {
        EndMatrix();
        if (!error_.empty()) return;
        const std::optional<LimitQuantity> quantity = QuantityNamed(cells.front());
        if (!quantity) {
            error_ = Words(
                "line %d: %s is neither a number nor a quantity (raw min, raw max, noise max, signal min, "
                "SNR min)",
                lineNumber, Quoted(cells.front()).c_str());
            return;
        }
        if (cells.size() > 1) {
            error_ =
                Words("line %d: the line naming %s must hold nothing else, but column 2 holds %s", lineNumber,
                      std::string(QuantityName(*quantity)).c_str(), Quoted(cells[1]).c_str());
            return;
        }
        // Only completed matrices are in limits_, but the one just closed above already is, so
        // naming the same quantity twice in a row is caught too.
        if (limits_.Of(*quantity)) {
            error_ = Words("line %d: %s is given a second time (first on line %d)", lineNumber,
                           std::string(QuantityName(*quantity)).c_str(), firstLine_[Index(*quantity)]);
            return;
        }
        // lines_ needs no reset here, because EndMatrix has already cleared it.
        current_ = *quantity;
        firstLine_[Index(*quantity)] = lineNumber;
        values_.clear();
        rowsRead_ = 0;
        columns_ = 0;
    }

    // The first row fixes the matrix's columns, which must equal those of earlier matrices; every
    // later row must have exactly that many cells.
    void ReadRow(int lineNumber, const std::vector<std::string_view>& cells) {
        const std::string name(QuantityName(*current_));
        const int row = rowsRead_ + 1;
        if (rowsRead_ == 0) {
            columns_ = static_cast<int>(cells.size());
            if (limits_.columns != 0 && columns_ != limits_.columns) {
                error_ = Words("line %d: row 1 of %s has %d columns, but the matrices before it have %d",
                               lineNumber, name.c_str(), columns_, limits_.columns);
                return;
            }
        }
        const int count = static_cast<int>(cells.size());
        if (count < columns_) {
            error_ = Words("line %d: row %d of %s has %d cells, %d expected: cells missing from column %d on",
                           lineNumber, row, name.c_str(), count, columns_, count + 1);
            return;
        }
        if (count > columns_) {
            error_ = Words("line %d: row %d of %s has %d cells, %d expected: extra cell %s at column %d",
                           lineNumber, row, name.c_str(), count, columns_, Quoted(cells[columns_]).c_str(),
                           columns_ + 1);
            return;
        }
        for (int column = 0; column < count; ++column) {
            const std::string_view cell = cells[column];
            if (cell == "-") {
                // "-" stores an empty value: no limit at this node.
                values_.emplace_back();
                continue;
            }
            const std::optional<double> value = NumberOf(cell);
            if (!value) {
                error_ = Words(
                    "line %d: row %d, column %d of %s: %s is not a number (write - for no limit at this "
                    "node)",
                    lineNumber, row, column + 1, name.c_str(),
                    cell.empty() ? "an empty cell" : Quoted(cell).c_str());
                return;
            }
            values_.push_back(*value);
        }
        // Each row's line number is kept so that CheckMinimumsBelowMaximums can point to both
        // lines.
        lines_.push_back(lineNumber);
        ++rowsRead_;
    }

    // Does nothing when no matrix is open or an error already stands. The first matrix sets the
    // shared size, and every later matrix must have the same number of rows.
    void EndMatrix() {
        if (!current_ || !error_.empty()) return;
        const std::string name(QuantityName(*current_));
        if (rowsRead_ == 0) {
            error_ = Words("line %d: %s has no rows of numbers", firstLine_[Index(*current_)], name.c_str());
            return;
        }
        if (limits_.rows != 0 && rowsRead_ != limits_.rows) {
            error_ = Words("line %d: %s has %d rows, but the matrices before it have %d",
                           firstLine_[Index(*current_)], name.c_str(), rowsRead_, limits_.rows);
            return;
        }
        limits_.rows = rowsRead_;
        limits_.columns = columns_;
        rowLines_[Index(*current_)] = std::move(lines_);
        lines_.clear();
        limits_.Of(*current_) = std::move(values_);
        values_.clear();
        current_.reset();
    }

    // EndMatrix gave both matrices the same size, so both can be indexed by node. The first node
    // in row-major order whose raw min is above its raw max is reported; equal values and a "-" on
    // either side pass. The row is 0-based in rowLines_ and 1-based in the message.
    void CheckMinimumsBelowMaximums() {
        const auto& minimums = limits_.Of(LimitQuantity::RawMin);
        const auto& maximums = limits_.Of(LimitQuantity::RawMax);
        if (!minimums || !maximums) return;
        for (std::size_t node = 0; node < minimums->size(); ++node) {
            const auto& minimum = (*minimums)[node];
            const auto& maximum = (*maximums)[node];
            if (!minimum || !maximum || *minimum <= *maximum) continue;
            const int row = static_cast<int>(node) / limits_.columns;
            const int column = static_cast<int>(node) % limits_.columns;
            error_ = Words("row %d, column %d: raw min %g (line %d) is above raw max %g (line %d)", row + 1,
                           column + 1, *minimum, rowLines_[Index(LimitQuantity::RawMin)][row], *maximum,
                           rowLines_[Index(LimitQuantity::RawMax)][row]);
            return;
        }
    }

    // Relies on the enum values running from 0 through the number of quantities minus one, as the
    // arrays below are sized.
    static std::size_t Index(LimitQuantity quantity) { return static_cast<std::size_t>(quantity); }

    NodeLimits limits_;
    std::string error_;
    std::optional<LimitQuantity> current_;
    NodeValues values_;
    std::vector<int> lines_;
    int rowsRead_ = 0;
    int columns_ = 0;
    // The line naming each quantity, for messages about that matrix.
    std::array<int, kLimitQuantities.size()> firstLine_{};
    std::array<std::vector<int>, kLimitQuantities.size()> rowLines_;
};

// The shortest form that reads back as the same double, so a file FormatLimits writes parses to
// the same limits.
std::string Shortest(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Limits and measurements built in code, not read from a file, could be of any size.
bool HoldsEveryNode(const std::optional<NodeValues>& values, std::size_t nodes) {
    // A quantity that is absent counts as holding every node; only a present matrix of the wrong
    // size fails.
    return !values || values->size() == nodes;
}

std::string SizeOf(int rows, int columns) {
    return Words("%d rows × %d columns", rows, columns);
}

}  // namespace

std::string_view QuantityName(LimitQuantity quantity) {
    switch (quantity) {
        case LimitQuantity::RawMin:
            return "raw min";
        case LimitQuantity::RawMax:
            return "raw max";
        case LimitQuantity::NoiseMax:
            return "noise max";
        case LimitQuantity::SignalMin:
            return "signal min";
        case LimitQuantity::SnrMin:
            return "SNR min";
    }
    // Reached only for a value outside the enum.
    return "unknown";
}

bool IsMinimum(LimitQuantity quantity) {
    return quantity == LimitQuantity::RawMin || quantity == LimitQuantity::SignalMin ||
           quantity == LimitQuantity::SnrMin;
}

std::string_view NoiseKindName(NoiseKind kind) {
    // Any kind other than Rms is named peak-to-peak.
    return kind == NoiseKind::Rms ? "RMS" : "peak-to-peak";
}

LimitsOrError ParseLimits(std::string_view text) {
    return LimitsReader().Read(text);
}

// Writes, in kLimitQuantities order and with a blank line between matrices, each present
// quantity's name line followed by its rows, with "-" for a node without a limit; limits with no
// matrix give an empty text.
std::string FormatLimits(const NodeLimits& limits) {
    std::string text;
    for (LimitQuantity quantity : kLimitQuantities) {
        const auto& values = limits.Of(quantity);
        if (!values) continue;
        if (!text.empty()) text += '\n';
        text += QuantityName(quantity);
        text += '\n';
        for (int row = 0; row < limits.rows; ++row) {
            for (int column = 0; column < limits.columns; ++column) {
                if (column > 0) text += ',';
                const auto& value = (*values)[static_cast<std::size_t>(row * limits.columns + column)];
                text += value ? Shortest(*value) : "-";
            }
            text += '\n';
        }
    }
    return text;
}

// Noise max reads the measured noise, signal min the signal and SNR min the SNR; a limit and its
// measured value share the quantity.
const std::optional<NodeValues>& NodeMeasurement::Of(LimitQuantity quantity) const {
    switch (quantity) {
        case LimitQuantity::RawMin:
            return rawMin;
        case LimitQuantity::RawMax:
            return rawMax;
        case LimitQuantity::NoiseMax:
            return noise;
        case LimitQuantity::SignalMin:
            return signal;
        case LimitQuantity::SnrMin:
            return snr;
    }
    return rawMin;
}

// Any size mismatch returns early with unusable set, but the window's size, first row and column
// and noise kind are already filled in, so reports can still describe the window.
LimitsVerdict CheckLimits(const NodeLimits& limits, const NodeMeasurement& measurement) {
    LimitsVerdict verdict;
    verdict.rows = measurement.rows;
    verdict.columns = measurement.columns;
    verdict.firstRow = measurement.firstRow;
    verdict.firstColumn = measurement.firstColumn;
    verdict.noiseKind = measurement.noiseKind;
    if (limits.rows != measurement.rows || limits.columns != measurement.columns) {
        verdict.unusable = "the limits are for " + SizeOf(limits.rows, limits.columns) +
                           " but the measurement has " + SizeOf(measurement.rows, measurement.columns);
        return verdict;
    }
    // The product is taken in size_t so it cannot overflow int.
    const std::size_t nodes = static_cast<std::size_t>(measurement.rows) * measurement.columns;
    for (LimitQuantity quantity : kLimitQuantities) {
        const std::string name(QuantityName(quantity));
        if (!HoldsEveryNode(limits.Of(quantity), nodes)) {
            verdict.unusable = "the limits' " + name + " does not hold one value per node";
            return verdict;
        }
        if (!HoldsEveryNode(measurement.Of(quantity), nodes)) {
            verdict.unusable = "the measurement's values for " + name + " are not one per node";
            return verdict;
        }
    }
    verdict.nodes.assign(nodes, NodeVerdict::Pass);
    // checked and notMeasured follow kLimitQuantities order, which is the order of the report's
    // lines.
    for (LimitQuantity quantity : kLimitQuantities) {
        if (!limits.Of(quantity)) continue;
        if (measurement.Of(quantity)) {
            verdict.checked.push_back(quantity);
        } else {
            verdict.notMeasured.push_back(quantity);
        }
    }
    if (verdict.checked.empty()) {
        verdict.unusable = "none of the quantities the limits bound was measured";
        return verdict;
    }
    for (std::size_t node = 0; node < nodes; ++node) {
        // Rows and columns are reported in the array, not the window. For example, with firstRow
        // 10, firstColumn 2 and 4 columns, node 6 is row 11, column 4.
        const int row = measurement.firstRow + static_cast<int>(node) / measurement.columns;
        const int column = measurement.firstColumn + static_cast<int>(node) % measurement.columns;
        for (LimitQuantity quantity : verdict.checked) {
            const std::optional<double>& limit = (*limits.Of(quantity))[node];
            // A "-" limit skips the node. A limit without a measured value is recorded as not
            // measured, and does not fail the node.
            if (!limit) continue;
            const std::optional<double>& measured = (*measurement.Of(quantity))[node];
            if (!measured) {
                verdict.nodesNotMeasured.push_back({row, column, quantity});
                continue;
            }
            // A value equal to its limit passes.
            const bool broken = IsMinimum(quantity) ? *measured < *limit : *measured > *limit;
            if (!broken) continue;
            verdict.nodes[node] = NodeVerdict::Fail;
            verdict.failures.push_back({row, column, quantity, *measured, *limit});
        }
    }
    return verdict;
}

LimitsOrError DeriveLimits(std::span<const NodeMeasurement> panels, double k, double floor) {
    if (panels.empty()) return {std::nullopt, "no known-good measurements to derive limits from"};
    const NodeMeasurement& first = panels.front();
    for (std::size_t panel = 1; panel < panels.size(); ++panel) {
        if (panels[panel].rows != first.rows || panels[panel].columns != first.columns) {
            return {std::nullopt, Words("measurement %zu has %s but measurement 1 has %s", panel + 1,
                                        SizeOf(panels[panel].rows, panels[panel].columns).c_str(),
                                        SizeOf(first.rows, first.columns).c_str())};
        }
    }
    NodeLimits limits;
    limits.rows = first.rows;
    limits.columns = first.columns;
    const std::size_t nodes = static_cast<std::size_t>(first.rows) * first.columns;
    for (std::size_t panel = 0; panel < panels.size(); ++panel) {
        for (LimitQuantity quantity : kLimitQuantities) {
            // An absent quantity passes here; only a present matrix of the wrong size is refused.
            if (HoldsEveryNode(panels[panel].Of(quantity), nodes)) continue;
            return {std::nullopt, Words("measurement %zu does not hold one %s value per node", panel + 1,
                                        std::string(QuantityName(quantity)).c_str())};
        }
    }
    for (LimitQuantity quantity : kLimitQuantities) {
        // A quantity is derived only when every panel measured it, so signal min and SNR min need
        // touched recordings on every panel.
        const bool everyPanel = std::all_of(panels.begin(), panels.end(), [&](const NodeMeasurement& p) {
            return p.Of(quantity).has_value();
        });
        if (!everyPanel) continue;
        NodeValues values(nodes);
        for (std::size_t node = 0; node < nodes; ++node) {
            double sum = 0;
            bool everyValue = true;
            for (const NodeMeasurement& panel : panels) {
                const auto& value = (*panel.Of(quantity))[node];
                // An infinite SNR (a node without noise) has no mean or spread to bound it by.
                const bool finite = value.has_value() && std::isfinite(*value);
                everyValue = everyValue && finite;
                if (finite) sum += *value;
            }
            // A node missing a value, or holding a non-finite one, on any panel gets no limit and
            // is written as "-".
            if (!everyValue) continue;
            const double mean = sum / static_cast<double>(panels.size());
            double squares = 0;
            for (const NodeMeasurement& panel : panels)
                squares += std::pow(*(*panel.Of(quantity))[node] - mean, 2);
            // The panels are a sample of all good panels, hence n − 1.
            const double deviation =
                panels.size() > 1 ? std::sqrt(squares / static_cast<double>(panels.size() - 1)) : 0.0;
            // For example, panels at 100, 102 and 104 give a mean of 102, squares of 8 and a
            // deviation of 2; with K 3 and floor 1 the spread is 6, so raw min is 96 and raw max
            // is 108.
            const double spread = std::max(k * deviation, floor);
            double limit = IsMinimum(quantity) ? mean - spread : mean + spread;
            // For example, a signal mean of 2 with a spread of 5 would give -3, which stops at 0.
            if (quantity == LimitQuantity::SignalMin || quantity == LimitQuantity::SnrMin)
                limit = std::max(limit, 0.0);
            values[node] = limit;
        }
        limits.Of(quantity) = std::move(values);
    }
    if (std::none_of(limits.matrices.begin(), limits.matrices.end(),
                     [](const auto& m) { return m.has_value(); })) {
        return {std::nullopt, "no quantity was measured in every known-good measurement"};
    }
    return {std::move(limits), {}};
}

}  // namespace nimbra::noise
