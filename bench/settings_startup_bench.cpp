// What opening the main window costs in settings work, against the size of the settings file: the
// reads of its keys and the write-back of the fields it fills, once in one batch as the window does it
// and once key by key. The file holds one long line and none of the keys, so every key is added.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "settings/settings_file.h"
#include "settings/settings_location.h"

namespace nimbra {
namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 6> kReadKeys = {"BaudRate",       "16Bit",         "protocolCombo",
                                                  "dataTimerCheck", "dataTimerEdit", "modelSelect"};
constexpr std::array<const char*, 8> kSavedBackKeys = {"addr_7bit",     "addr_7bit2",   "addr_7bit3",
                                                       "addr_7bit4",    "addr_7bit5",   "7bitByte",
                                                       "7bitByteIndex", "dataTimerEdit"};

class SettingsFolder {
  public:
    SettingsFolder() {
        std::string pattern = (fs::temp_directory_path() / "nimbra-bench-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
    }
    ~SettingsFolder() { fs::remove_all(folder_); }
    // A settings file of about the size, last changed long ago, as a user's file is at start-up.
    fs::path FreshFile(std::size_t size) const {
        const fs::path path = folder_ / "nimbra.ini";
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            << "[NIMBRA]\nnote=" << std::string(size, 'x') << "\n";
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
        return path;
    }

  private:
    fs::path folder_;
};

void OpenMainWindow(SettingsFile& settings, bool batched) {
    for (const char* key : kReadKeys) benchmark::DoNotOptimize(settings.GetInt(kNimbraSection, key, 0));
    std::optional<SettingsFile::WriteBatch> batch;
    if (batched) batch.emplace(settings);
    for (const char* key : kSavedBackKeys)
        settings.WriteInt(kNimbraSection, key, settings.GetInt(kNimbraSection, key, 8));
}

void Run(benchmark::State& state, bool batched) {
    const SettingsFolder folder;
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path path = folder.FreshFile(size);
        state.ResumeTiming();
        SettingsFile settings(path);
        OpenMainWindow(settings, batched);
    }
    state.SetLabel(std::to_string(size / 1000) + " kB file");
}

void BM_OpeningInOneBatch(benchmark::State& state) {
    Run(state, true);
}
void BM_OpeningKeyByKey(benchmark::State& state) {
    Run(state, false);
}

BENCHMARK(BM_OpeningInOneBatch)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpeningKeyByKey)->Arg(10'000)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nimbra

BENCHMARK_MAIN();
