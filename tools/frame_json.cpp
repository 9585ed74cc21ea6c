/*
 * Turns decoded frames into NDJSON lines by keeping one ordered JSON document whose keys are all
 * inserted once in the constructor, which fixes their order. For each frame Line overwrites the
 * numbers in place, swaps the cells and touches between arrays and null through spare slots, and
 * moves rows and points that a frame does not need into pools. The document is then serialised by
 * a long-lived serializer into the same string each time, so repeated shapes reuse memory that was
 * already allocated.
 */
#include "tools/frame_json.h"

#include <algorithm>
#include <utility>

namespace nimbra {

namespace {

using Json = nlohmann::ordered_json;

// Must stay in step with the values array in SetGeometry: both list the same seven fields in the
// same order.
constexpr const char* kGeometryKeys[] = {"sample_width", "columns",        "rows",       "column_offset",
                                         "row_offset",   "window_columns", "window_rows"};

// Moves elements between a shown array and a pool of spare ones, so that the elements, with what
// they allocated, live on while the array is shorter. New ones are made only when the pool is empty.
template <typename MakeElement>
void ResizeFromPool(Json::array_t& shown, Json::array_t& pool, std::size_t size, MakeElement makeElement) {
    // Room for every element in the pool too, so that moving them there later allocates nothing.
    if (pool.capacity() < size) pool.reserve(size);
    // Shrinking moves the trailing elements into the pool: from 5 shown to 3, two rows go there
    // and keep their inner arrays.
    while (shown.size() > size) {
        pool.push_back(std::move(shown.back()));
        shown.pop_back();
    }
    // Growing takes from the back of the pool first and makes a new element only once the pool is
    // empty.
    while (shown.size() < size) {
        if (pool.empty()) {
            shown.push_back(makeElement());
        } else {
            shown.push_back(std::move(pool.back()));
            pool.pop_back();
        }
    }
}

// Makes `slot` hold null or its array, as asked, keeping the other in `spare`.
void Show(Json& slot, Json& spare, bool showNull) {
    // The slot and its spare always hold one array and one null between them; the swap runs only
    // when the slot holds the wrong one.
    if (slot.is_null() != showNull) std::swap(slot, spare);
}

}  // namespace

// The serializer writes through an output adapter into line_, so every dump lands in that one
// string.
FrameJsonWriter::FrameJsonWriter(Link link)
    : document_(Json::object()),
      spareCells_(Json::array()),
      spareTouches_(Json::array()),
      serializer_(nlohmann::detail::output_adapter<char>(line_), ' ') {
    // These placeholders create every key in output order; later frames only overwrite values, so
    // the order never changes.
    document_["seq"] = 0;
    document_["time_us"] = nullptr;
    for (const char* key : kGeometryKeys) document_[key] = nullptr;
    document_["cells"] = nullptr;
    document_["touches"] = nullptr;
    if (link == Link::With) {
        document_["link"] = {
            {"frames", 0}, {"bytes", 0}, {"bad_frames", 0}, {"dropped_frames", 0}, {"lost_bytes", 0}};
    }
}

const std::string& FrameJsonWriter::Line(const noise::SourceFrame& frame,
                                         std::optional<std::uint64_t> microseconds, const LinkCounts* link) {
    document_["seq"] = frame.frameNumber;
    if (microseconds) {
        document_["time_us"] = *microseconds;
    } else {
        document_["time_us"] = nullptr;
    }
    SetGeometry(frame);
    SetCells(frame);
    SetTouches(frame);
    if (link) SetLink(*link);
    line_.clear();
    // Written compactly, with no pretty printing and no ASCII escaping; line_ was cleared but
    // keeps its capacity.
    serializer_.dump(document_, false, false, 0);
    line_ += '\n';
    return line_;
}

void FrameJsonWriter::SetGeometry(const noise::SourceFrame& frame) {
    const ArrayGeometry& g = frame.geometry;
    const std::int32_t values[] = {g.arraySampleWidth,  g.arrayColumns,   g.arrayRows,
                                   g.arrayColumnOffset, g.arrayRowOffset, g.arrayWindowColumns,
                                   g.arrayWindowRows};
    for (std::size_t n = 0; n < std::size(kGeometryKeys); ++n) {
        // A frame without array samples makes all seven geometry keys null, not only the window.
        if (frame.carriedArray) {
            document_[kGeometryKeys[n]] = values[n];
        } else {
            document_[kGeometryKeys[n]] = nullptr;
        }
    }
}

void FrameJsonWriter::SetCells(const noise::SourceFrame& frame) {
    Json& slot = document_["cells"];
    Show(slot, spareCells_, !frame.carriedArray);
    if (!frame.carriedArray) return;
    // A negative column count is clamped to 0, which also makes rows 0 and the cells an empty
    // array.
    const auto columns = static_cast<std::size_t>(std::max(frame.geometry.arrayWindowColumns, 0));
    // Never reads beyond the cells given, whatever the geometry says.
    const std::size_t rows =
        columns == 0 ? 0
                     : std::min(static_cast<std::size_t>(std::max(frame.geometry.arrayWindowRows, 0)),
                                frame.cells.size() / columns);
    // After Show the slot holds an array, so get_ref does not throw. Rows are bounded by the cells
    // given: a 4-column, 3-row window with 10 cells gives min(3, 10/4) = 2 rows, so 8 cells are
    // read.
    Json::array_t& shownRows = slot.get_ref<Json::array_t&>();
    ResizeFromPool(shownRows, spareRows_, rows, [] { return Json::array(); });
    const Json zero = Json::number_integer_t{0};
    auto cell = frame.cells.begin();
    for (Json& row : shownRows) {
        Json::array_t& values = row.get_ref<Json::array_t&>();
        // New values are filled with an integer zero, so the integer get_ref below holds for
        // reused and new cells alike.
        values.resize(columns, zero);
        for (Json& value : values) value.get_ref<Json::number_integer_t&>() = *cell++;
    }
}

void FrameJsonWriter::SetTouches(const noise::SourceFrame& frame) {
    Json& slot = document_["touches"];
    Show(slot, spareTouches_, !frame.carriedTouch);
    if (!frame.carriedTouch) return;
    // A negative point count is clamped to 0, which leaves an empty touches array.
    const auto count = static_cast<std::size_t>(std::max<int>(frame.touch.numPoints, 0));
    Json::array_t& shown = slot.get_ref<Json::array_t&>();
    // New points are made with their keys in output order, so a point taken from the pool keeps
    // the same key order.
    ResizeFromPool(shown, sparePoints_, count, [] { return Json{{"id", 0}, {"x", 0}, {"y", 0}, {"z", 0}}; });
    for (std::size_t n = 0; n < count; ++n) {
        const TouchPoint& point = frame.touch.points[n];
        Json& entry = shown[n];
        // The id is the point's index in this frame, not a value read from the device.
        entry["id"] = n;
        entry["x"] = point.x;
        entry["y"] = point.y;
        entry["z"] = point.z;
    }
}

// The keys already exist in the link object, so assigning to them changes values and not key
// order.
void FrameJsonWriter::SetLink(const LinkCounts& link) {
    Json& counts = document_["link"];
    counts["frames"] = link.frames;
    counts["bytes"] = link.bytes;
    counts["bad_frames"] = link.badFrames;
    counts["dropped_frames"] = link.droppedFrames;
    counts["lost_bytes"] = link.lostBytes;
}

}  // namespace nimbra
