#pragma once

#include <QString>
#include <vector>

namespace nimbra {

struct PortEntry {
    QString name;         // what the list shows and the link opens
    QString description;  // the tool tip: the adapter's own description
};

class PortCatalogue {
  public:
    virtual ~PortCatalogue() = default;
    virtual std::vector<PortEntry> Ports() = 0;
};

// The system's serial ports by device name, then always the built-in simulated device.
class SystemPortCatalogue final : public PortCatalogue {
  public:
    std::vector<PortEntry> Ports() override;
};

}  // namespace nimbra
