/*
 * DefaultSettingsPath chooses the settings path from the environment. A non-empty NIMBRA_INI is
 * used as given, even when relative. Otherwise an absolute, non-empty XDG_CONFIG_HOME gets
 * quorba/nimbra.ini appended. Failing both, HOME/.config/quorba/nimbra.ini is used. The fixture
 * saves the three variables before each case and restores them after.
 */
#include "settings/settings_location.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace nimbra {
namespace {

// Indices here match saved_, and both loops assume exactly three entries.
constexpr const char* kVariables[] = {"NIMBRA_INI", "XDG_CONFIG_HOME", "HOME"};

struct LocationCase {
    const char* name;
    // nullptr unsets the variable, while "" sets it to empty, and the two cases are expected to
    // differ.
    const char* nimbraIni;  // nullptr: unset
    const char* xdgConfigHome;
    const char* home;
    const char* expected;
};

class DefaultLocation : public testing::TestWithParam<LocationCase> {
  protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            const char* value = std::getenv(kVariables[i]);
            // An empty optional records "unset", so TearDown can tell it apart from a variable set
            // to an empty text.
            saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) Set(kVariables[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    static void Set(const char* variable, const char* value) {
        // An overwrite flag of 1 makes setenv replace a value already present.
        if (value) {
            ::setenv(variable, value, 1);
        } else {
            ::unsetenv(variable);
        }
    }

    std::optional<std::string> saved_[3];
};

// All three variables are set in every case, so nothing from the runner's own environment leaks
// into the result.
TEST_P(DefaultLocation, FollowsTheEnvironment) {
    const LocationCase& c = GetParam();
    Set("NIMBRA_INI", c.nimbraIni);
    Set("XDG_CONFIG_HOME", c.xdgConfigHome);
    Set("HOME", c.home);
    EXPECT_EQ(DefaultSettingsPath(), std::filesystem::path(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Environments, DefaultLocation,
    testing::Values(
        LocationCase{"ExplicitFile", "/etc/nimbra/site.ini", "/xdg", "/home/u", "/etc/nimbra/site.ini"},
        LocationCase{"ExplicitRelativeFile", "nimbra.ini", "/xdg", "/home/u", "nimbra.ini"},
        LocationCase{"EmptyExplicitFileIgnored", "", "/xdg", "/home/u", "/xdg/quorba/nimbra.ini"},
        LocationCase{"ConfigHome", nullptr, "/xdg", "/home/u", "/xdg/quorba/nimbra.ini"},
        LocationCase{"NoConfigHome", nullptr, nullptr, "/home/u", "/home/u/.config/quorba/nimbra.ini"},
        LocationCase{"EmptyConfigHome", nullptr, "", "/home/u", "/home/u/.config/quorba/nimbra.ini"},
        LocationCase{"RelativeConfigHomeIgnored", nullptr, "cfg", "/home/u",
                     "/home/u/.config/quorba/nimbra.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nimbra
