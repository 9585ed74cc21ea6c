#pragma once

#include <string>

namespace nimbra {

// One row of the screen view's History: a touch cycle, a key, a gesture, a page turn or a zoom step.
struct HistoryRecord {
    std::string time;  // local time, "%H:%M:%S"
    std::string touchCount;
    std::string x;
    std::string y;
    std::string event;
    std::string state;
    friend bool operator==(const HistoryRecord&, const HistoryRecord&) = default;
};

// Where the screen view hands its records; any thread may call it.
class HistorySink {
  public:
    virtual ~HistorySink() = default;
    virtual void AddRecord(const HistoryRecord& record) = 0;
};

}  // namespace nimbra
