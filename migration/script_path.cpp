/*
 * Gives the build settings' script path after the platform layer has expanded its home folder.
 */
#include "build_settings.h"
#include "migration/migration_run.h"
#include "platform/home_folder.h"

namespace migration {

std::string ScriptPath() { return platform::ExpandHomeFolder(std::string(build_settings::ScriptPath)); }

}  // namespace migration
