#pragma once

#include <string>

namespace platform {

// Replaces a leading "~/" by the user's home folder (HOME, else the password database).
std::string ExpandHomeFolder(const std::string& path);

}  // namespace platform
