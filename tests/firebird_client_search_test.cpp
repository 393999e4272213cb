// Where the load looks for Firebird's client library, in the order Firebird's own tools
// look: a library named by the user alone, else the installation, else the system's names.
#include "database/detail/firebird_client_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace database::detail {
namespace {

using Names = std::vector<std::string>;
using testing_support::ScopedVariable;

struct Case {
  const char* what;
  std::optional<std::string> named;     // MIGRAR_FBCLIENT
  std::optional<std::string> firebird;  // FIREBIRD
  Names candidates;
};

#if defined(_WIN32)
// Under the test, no Firebird is installed as the machine's default instance.
const Case cases[] = {
    {"nothing set", std::nullopt, std::nullopt, {"fbclient.dll"}},
    {"an installation named",
     std::nullopt,
     "C:\\Firebird_3_0",
     {"C:\\Firebird_3_0\\fbclient.dll", "C:\\Firebird_3_0\\bin\\fbclient.dll", "fbclient.dll"}},
    {"an installation named with its backslash",
     std::nullopt,
     "C:\\Firebird\\",
     {"C:\\Firebird\\fbclient.dll", "C:\\Firebird\\bin\\fbclient.dll", "fbclient.dll"}},
    {"a library named", "D:\\IBExpert\\fbclient.dll", "C:\\Firebird", {"D:\\IBExpert\\fbclient.dll"}},
    {"an empty name", "", std::nullopt, {"fbclient.dll"}},
};
#else
const Case cases[] = {
    {"nothing set", std::nullopt, std::nullopt, {"libfbclient.so.2", "libfbclient.so"}},
    {"an installation named",
     std::nullopt,
     "/opt/firebird",
     {"/opt/firebird/lib/libfbclient.so", "libfbclient.so.2", "libfbclient.so"}},
    {"a library named", "/opt/fb5/lib/libfbclient.so.5", "/opt/firebird", {"/opt/fb5/lib/libfbclient.so.5"}},
    {"an empty name", "", std::nullopt, {"libfbclient.so.2", "libfbclient.so"}},
};
#endif

TEST(FirebirdClientSearchTest, ALibraryNamedByTheUserAloneElseTheInstallationThenTheSystemsNames) {
  for (const Case& c : cases) {
    const ScopedVariable named("MIGRAR_FBCLIENT", c.named), firebird("FIREBIRD", c.firebird);
    EXPECT_EQ(FirebirdClientCandidates(), c.candidates) << c.what;
  }
}

}  // namespace
}  // namespace database::detail
